// The class-level writing family of the data-access object: statements
// built from the mapping, run on the object's connection (the update on the
// one the caller gives).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "framework/ucGenericDao.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "framework/ucUtilsDB.h"
#include "framework/ucUtilsSQL.h"
#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

namespace {

bool NaLista(const std::vector<std::string>& entradas, const std::string& nome) {
    return std::find(entradas.begin(), entradas.end(), plat::UpperCase(nome)) != entradas.end();
}

}  // namespace

int TGenericDAOBase::ExecutarDireto(const std::string& pQry) {
    // Sent by the extended protocol without parameters: the server refuses a
    // text holding more than one statement there, so nothing stacked after
    // the statement runs.
    static const std::vector<std::optional<std::string>> kSemParametros;
    return static_cast<int>(conexao->ExecSQL(pQry, kSemParametros));
}

namespace {

// The table a class-level statement acts on; a given name only as a plain one.
std::string TabelaDados(const TMapaEntidade& mapa, const std::string& psNomeTabela) {
    return psNomeTabela.empty() ? mapa.NomeTabela() : ExigirNomeSql(psNomeTabela);
}

// Without a key condition an update or delete reaches every row: only the
// class's own table (a one-row table by its mapping) may be so addressed.
void ExigirCondicao(const TMapaEntidade& mapa, const std::string& tabela, const std::string& condicao,
                    const char* operacao) {
    if (condicao.empty() && plat::UpperCase(tabela) != plat::UpperCase(mapa.NomeTabela()))
        throw plat::EConvertError(std::string(operacao) + " sem condicao de chave na tabela " + tabela + " recusada");
}

}  // namespace

bool TGenericDAOBase::IncluirDadosEntidade(TGenericEntity& obj, bool pbGerarChave, const std::string& psNomeTabela,
                                           bool pValorZeroComoNull, const std::string& psListaCamposDesconsiderar) {
    const std::string tabela = TabelaDados(mapa_, psNomeTabela);
    const std::string chave = GetNameKeyField();
    const std::string gerada = pbGerarChave ? GetKeyGenerateValueDados() : "";
    const std::vector<std::string> fora = EntradasListaCampos(psListaCamposDesconsiderar);
    const std::vector<std::string>& maiusculas = mapa_.PlanoInsercao().ColunasMaiusculas;
    std::string campos, valores;
    for (size_t i = 0; i < mapa_.Colunas.size(); ++i) {
        const TColuna& c = mapa_.Colunas[i];
        const TPropriedade& prop = mapa_.PropriedadeDe(c);
        const TValor valor = prop.Ler(obj);
        if (valor.IsEmpty() || std::find(fora.begin(), fora.end(), maiusculas[i]) != fora.end()) continue;
        campos += c.Nome + ",";
        if (c.Nome == chave && !gerada.empty()) {
            GravarChaveGerada(prop, obj, gerada);
            valores += gerada + ",";
        } else {
            valores += GetValueFieldSql(valor, 0, pValorZeroComoNull, c.ForeignKey, true);
        }
    }
    if (!campos.empty()) campos.pop_back();
    if (!valores.empty()) valores.pop_back();
    const std::string sql = "INSERT INTO " + tabela + " ( " + campos + " ) VALUES ( " + valores + " ) ";
    return ExecutarDireto(sql) > 0;
}

bool TGenericDAOBase::AlterarDadosEntidade(const TGenericEntity& obj, const std::string& psListaCamposAterar,
                                           const std::string& psNomeTabela, bool pValorZeroComoNull,
                                           plat::PgConnection& pConnection) {
    const std::string tabela = TabelaDados(mapa_, psNomeTabela);
    const std::vector<std::string> entradas = EntradasListaCampos(psListaCamposAterar);
    const bool todas = plat::Trim(psListaCamposAterar).empty();
    std::string lista;
    for (const TColuna& c : mapa_.Colunas) {
        const TPropriedade& prop = mapa_.PropriedadeDe(c);
        const TValor valor = prop.Ler(obj);
        if (valor.IsEmpty() || IsKeyField(c.Nome)) continue;
        if (!todas && !NaLista(entradas, c.Nome) && !NaLista(entradas, prop.Nome)) continue;
        lista += c.Nome + " = " + GetValueFieldSql(valor, 0, pValorZeroComoNull, c.ForeignKey, true);
    }
    if (!lista.empty()) lista.pop_back();
    const std::string condicao = CondicaoChaves(obj);
    ExigirCondicao(mapa_, tabela, condicao, "Alteracao");
    // A list that leaves no column would send "SET  WHERE", which the server
    // refuses as a syntax error: named here, before anything is logged or sent.
    if (lista.empty()) throw plat::EDatabaseError("Alteracao sem colunas a alterar na tabela " + tabela + " recusada");
    const std::string sql = "UPDATE " + tabela + " SET " + " " + lista + " " + condicao;
    plat::RefuseNulBytes(sql);
    GravarLog("SQL-UPDATE: " + MascararSql(sql));
    return UtilsDB::ExecutarSqlDireto(UtilsSQL::ConverteClasseToSQL(sql), pConnection, true) > 0;
}

bool TGenericDAOBase::ExcluirDadosEntidade(const TGenericEntity& obj, const std::string& psNomeTabela) {
    const std::string tabela = TabelaDados(mapa_, psNomeTabela);
    const std::string condicao = CondicaoChaves(obj);
    ExigirCondicao(mapa_, tabela, condicao, "Exclusao");
    return ExecutarDireto("DELETE  FROM " + tabela + (condicao.empty() ? "" : " " + condicao)) > 0;
}

std::string TGenericDAOBase::GetKeyGenerateValueDados() {
    std::string chave;
    for (const auto& a : mapa_.AtributosClasse) {
        const auto* g = std::get_if<GeneratedQry>(&a);
        if (!g) continue;
        auto cds = CriaCdsSql(UtilsSQL::ConverteClasseToSQL(g->Name, GetNameClass()));
        chave = cds->FieldCount() > 0 && !cds->IsEmpty() ? cds->Fields(0).AsString() : "";
    }
    return chave;
}
