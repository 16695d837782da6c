// The client-dataset family of the data-access object: query results as
// in-memory datasets, their XML data packets and JSON, and the row mapper
// over a dataset's current record.
#include <map>

#include "framework/ucGenericDao.h"
#include "framework/ucGenericDaoCampo.h"
#include "framework/ucUtilsDS.h"
#include "framework/ucUtilsSQL.h"
#include "framework/ucUtilsXE.h"
#include "platform/Base64.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace {

using plat::FieldType;

// These classes carry a width in their definition. DadosDaConsulta leaves the size of every other
// class at 0, memos included, and does not widen it later.
bool TemTamanho(FieldType t) {
    return t == FieldType::ftString || t == FieldType::ftFixedChar || t == FieldType::ftGuid;
}

// The rows of an open query as a dataset's structure and rows. A column name
// met twice gets "_1", "_2", ... as a dataset cannot hold two fields of one name.
plat::MemDatasetData DadosDaConsulta(plat::PgQuery& qry) {
    // Works in two stages: the columns are described first, then one pass over the rows copies the
    // values and measures the texts. Sizes still at 0 can only be settled after that pass, because
    // the longest value is not known before it.
    plat::MemDatasetData dados;
    std::map<std::string, int> usados;
    for (int i = 0; i < qry.FieldCount(); ++i) {
        const plat::PgField campo = qry.Fields(i);
        std::string nome = campo.FieldName();
        // The count is kept under the upper-case name, so names differing only in case count as
        // duplicates. The post-increment yields the number of earlier uses: columns ID, id, ID
        // become ID, id_1, ID_2.
        const int vezes = usados[plat::UpperCase(nome)]++;
        if (vezes > 0) nome += "_" + std::to_string(vezes);
        plat::FieldDef def;
        def.Name = nome;
        def.DataType = campo.DataType();
        def.Size = TemTamanho(def.DataType) ? campo.Size() : 0;
        // Field numbers start at 1, while the query's field index starts at 0.
        def.FieldNo = i + 1;
        dados.Fields.push_back(def);
    }
    // One running maximum per column, in the same order as dados.Fields. A column without any text
    // value stays at 0 and ends up with size 1 if its class takes a width.
    std::vector<int> maiores(dados.Fields.size(), 0);
    for (qry.First(); !qry.Eof(); qry.Next()) {
        std::vector<plat::FieldValue> linha;
        for (int i = 0; i < qry.FieldCount(); ++i) {
            linha.push_back(ValorDoCampoPg(qry.Fields(i)));
            // Length is counted in characters, not bytes: "ação" counts 4 although it takes 6
            // bytes in UTF-8. A value held as anything but a string leaves the maximum alone.
            if (const auto* s = std::get_if<std::string>(&linha.back()))
                maiores[static_cast<size_t>(i)] =
                    std::max(maiores[static_cast<size_t>(i)], static_cast<int>(plat::Utf8Length(*s)));
        }
        dados.Rows.push_back(std::move(linha));
    }
    // Without a declared width a text field is as wide as its longest value.
    for (size_t i = 0; i < dados.Fields.size(); ++i)
        if (TemTamanho(dados.Fields[i].DataType) && dados.Fields[i].Size == 0)
            dados.Fields[i].Size = std::max(1, maiores[i]);
    return dados;
}

// A text given to a property: numbers read by the property's type (an empty
// text is 0), bytes decoded from Base64, anything else as the text.
TValor TextoParaPropriedade(const TPropriedade& p, const std::string& texto) {
    // The property's type decides the conversion, not the field's class, so the text "12" becomes
    // a number for an Integer property and stays text for one that falls to the default. Bytes
    // expects Base64, which is why MapearCds encodes a blob before calling this.
    switch (p.Tipo) {
        case TTipoPropriedade::Integer:
            return TValor(texto.empty() ? 0 : plat::StrToInt(texto));
        case TTipoPropriedade::Int64:
            return TValor(texto.empty() ? std::int64_t{0} : plat::StrToInt64(texto));
        case TTipoPropriedade::Float:
            return TValor(texto.empty() ? 0.0 : plat::StrToFloat(texto));
        case TTipoPropriedade::Bytes:
            return TValor(plat::DecodeBase64(texto));
        default:
            return TValor(texto);
    }
}

// The field a column names: "expr) as name" names it by what follows.
std::string NomeDoCampo(const std::string& coluna) {
    // The search is case-sensitive and needs the closing parenthesis; the offset 5 is the length
    // of ") as ". So "coalesce(a, 0) as total" gives "total", while a plain "a as total" is
    // returned whole.
    const size_t as = coluna.find(") as ");
    if (as != std::string::npos && as > 0) return plat::Trim(coluna.substr(as + 5));
    return coluna;
}

}  // namespace

plat::MemDataset& TGenericDAOBase::CdsSql(const std::string& pQry, plat::MemDataset& pCds,
                                          const std::string& ptcFuncao) {
    // The null pointer selects the plain Open in PreencherCds. A parameter set, even an empty one,
    // takes the other route.
    return PreencherCds(pQry, nullptr, pCds, ptcFuncao);
}

plat::MemDataset& TGenericDAOBase::CdsSql(const std::string& pQry, const plat::PgParams& pParams,
                                          plat::MemDataset& pCds, const std::string& ptcFuncao) {
    return PreencherCds(pQry, &pParams, pCds, ptcFuncao);
}

plat::MemDataset& TGenericDAOBase::PreencherCds(const std::string& pQry, const plat::PgParams* pParams,
                                                plat::MemDataset& pCds, const std::string& ptcFuncao) {
    const bool consultar = ptcFuncao == "sqlConsultar";
    // The name is compared exactly, case included, and checked before the query object is created,
    // so a wrong name leaves both the database and pCds untouched.
    if (!consultar && ptcFuncao != "sqlExecutar")
        throw plat::EConvertError("Funcao de dados desconhecida: '" + ptcFuncao + "'");
    plat::PgQuery qry(*conexao);
    // Without parameters the text goes as written: a colon in it is no parameter.
    if (pParams)
        qry.Open(pQry, *pParams);
    else
        qry.Open(pQry);
    // The field count is read only after Open, so the statement has already been sent when this
    // throws. pCds still holds its former contents.
    if (consultar && qry.FieldCount() == 0) throw plat::EDatabaseError("Command text does not return a result set");
    if (qry.FieldCount() == 0) {
        // A statement without rows: the dataset holds nothing, not even fields.
        pCds.Close();
        // The definitions are cleared as well, so a reused dataset does not keep the structure of
        // an earlier query.
        pCds.FieldDefs().Clear();
        return pCds;
    }
    // The rows are gathered completely before pCds is given them; an error while reading leaves
    // its old contents in place.
    pCds.SetData(DadosDaConsulta(qry));
    return pCds;
}

std::unique_ptr<plat::MemDataset> TGenericDAOBase::CdsSql(const std::string& pQry, const std::string& ptcFuncao) {
    auto cds = std::make_unique<plat::MemDataset>();
    CdsSql(pQry, *cds, ptcFuncao);
    return cds;
}

std::unique_ptr<plat::MemDataset> TGenericDAOBase::CriaCdsSql(const std::string& pQry) {
    return CdsSql(pQry, "sqlConsultar");
}

std::unique_ptr<plat::MemDataset> TGenericDAOBase::CriaCdsSql(const std::string& pQry, const plat::PgParams& pParams) {
    auto cds = std::make_unique<plat::MemDataset>();
    CdsSql(pQry, pParams, *cds, "sqlConsultar");
    return cds;
}

std::string TGenericDAOBase::ReadCdsXml(const TValor& pValue) {
    // The temporary dataset lives until the end of this expression, long enough for XMLData to
    // build the returned string.
    return CriaCdsSql(SqlRead(GetNameKeyField(), pValue))->XMLData();
}

std::string TGenericDAOBase::ConsultarSql(plat::MemDataset& cds, const std::string& pQry, bool pbConsiderarNomeObjeto,
                                          bool pbSqlDireto) {
    const std::string sql = SqlDaConsulta(pQry, pbConsiderarNomeObjeto, pbSqlDireto);
    return CdsSql(sql, cds, "sqlConsultar").XMLData();
}

std::string TGenericDAOBase::ConsultarSql(const std::string& pQry, bool pbConsiderarNomeObjeto, bool pbSqlDireto) {
    const std::string sql = SqlDaConsulta(pQry, pbConsiderarNomeObjeto, pbSqlDireto);
    return CriaCdsSql(sql)->XMLData();
}

std::string TGenericDAOBase::ConsultarSql(const std::string& pQry, const plat::PgParams& pParams,
                                          bool pbConsiderarNomeObjeto, bool pbSqlDireto) {
    // Translation comes before binding, so the parameter names must still be recognisable in the
    // translated text.
    const std::string sql = SqlDaConsulta(pQry, pbConsiderarNomeObjeto, pbSqlDireto);
    return CriaCdsSql(sql, pParams)->XMLData();
}

std::string TGenericDAOBase::ConsultarSqlComExecute(const std::string& pQry, bool pbConsiderarNomeObjeto) {
    const std::string sql = SqlDaConsulta(pQry, pbConsiderarNomeObjeto);
    // Uses "sqlExecutar", so a statement that returns no rows is accepted and the packet is that
    // of a dataset without fields.
    return CdsSql(sql, "sqlExecutar")->XMLData();
}

std::string TGenericDAOBase::ConsultarSqlJson(const std::string& pQry, bool pbConsiderarNomeObjeto) {
    const std::string sql = SqlDaConsulta(pQry, pbConsiderarNomeObjeto);
    auto cds = CriaCdsSql(sql);
    return UtilsXE::CdsToJson(*cds, "OBJ", false);
}

std::string TGenericDAOBase::GetNameFieldAtributo(const std::string&) const { return ""; }

std::string TGenericDAOBase::getCampoJsonString(const std::string& psJson, const std::string& psCampo,
                                                const std::string& psProperty) {
    return UtilsXE::getCampoJsonString(psJson, psCampo, psProperty);
}

std::string TGenericDAOBase::SqlReadDados(const TValor& pValue, const std::string& psNomeTabela,
                                          const std::string& psNomeCampo) const {
    // A table or column name supplied by the caller passes through ExigirNomeSql before entering
    // the text; names from the mapping are used directly.
    const std::string tabela = psNomeTabela.empty() ? GetNameTable() : ExigirNomeSql(psNomeTabela);
    const std::string coluna = psNomeCampo.empty() ? GetNameKeyField() : ExigirNomeSql(psNomeCampo);
    std::string campos;
    for (const TColuna& c : mapa_.Colunas) campos += c.Nome + ",";
    // Removes the comma left after the last column: "a,b," becomes "a,b".
    if (!campos.empty()) campos.pop_back();
    std::string sql = "SELECT " + campos + " FROM " + tabela;
    // Without a given column or a mapped key there is no WHERE, and the statement reads the whole
    // table. The value is written as a quoted literal whatever its type.
    if (!coluna.empty())
        sql += " WHERE " + UtilsSQL::BuscaCampoBD(coluna, false) + " = " + QuotedStr(pValue.ToString());
    return UtilsSQL::ConverteClasseToSQL(sql, GetNameClass());
}

void TGenericDAOBase::MapearCds(const TMapaEntidade& mapa, const plat::MemDataset& cds, TGenericEntity& obj) {
    for (const TColuna& c : mapa.Colunas) {
        const plat::MemField* campo = cds.FindField(NomeDoCampo(c.Nome));
        // A mapped column absent from the dataset is skipped and its property keeps its present
        // value, so a query may bring only some of the columns.
        if (!campo) continue;
        const TPropriedade& prop = mapa.PropriedadeDe(c);
        const FieldType tipo = campo->DataType();
        // Taken before the try block because the catch below converts this same text.
        const std::string texto = plat::Trim(campo->AsString());
        try {
            // The shared helper handles text, integer, boolean, float and date/time fields; only
            // the remaining classes go on to the branches below.
            if (GravarValorDoCampo(prop, obj, *campo, [&] { return texto; })) continue;
            if (tipo == FieldType::ftBlob || tipo == FieldType::ftGraphic) {
                // Read again untrimmed, since trimming could remove bytes that belong to the
                // content. For a Bytes property the Base64 step is undone in TextoParaPropriedade:
                // the bytes of "Man" become "TWFu" and then "Man" again. An empty blob leaves the
                // property as it was.
                const std::string bytes = campo->AsString();
                if (!bytes.empty())
                    prop.Gravar(obj,
                                TextoParaPropriedade(prop, plat::EncodeBase64(TBytes(bytes.begin(), bytes.end()))));
            } else {
                prop.Gravar(obj, TextoParaPropriedade(prop, texto));
            }
        } catch (const plat::Exception&) {
            // When the typed reading or writing fails, the trimmed text is converted by the
            // property's type instead, and nothing is logged.
            prop.Gravar(obj, TextoParaPropriedade(prop, texto));
        }
    }
}
