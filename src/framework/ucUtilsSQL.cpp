/*
 * Translates SQL written with entity class and property names into table and column names, and
 * quotes or checks single pieces meant for SQL text. ConverteClasseToSQL cuts the text into words,
 * hands unprotected ones starting with "T" to BuscaCampoBD, and joins everything again in order.
 * BuscaCampoBD returns a word unchanged when no mapping is registered for it, which lets ordinary
 * words starting with "T" through. The quoting and checking functions at the end work on their own
 * and do not use the mappings.
 */
#include "framework/ucUtilsSQL.h"

#include <cmath>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace {

// Case counts, so the keywords compared through this must be in upper case to be noticed.
bool ComecaCom(const std::string& s, const char* prefixo) { return s.rfind(prefixo, 0) == 0; }

// The words of the text, each with the blank that ends it, and whether it is
// protected (inside a quoted literal or holding a quote).
struct Palavra {
    std::string texto;
    bool protegida;
};

// Joining the returned texts gives back the input exactly. For "a = 'x y' " the words are "a ", "=
// ", "'x " and "y' ", the last two protected. A doubled quote toggles emAspas twice and leaves it
// as it was.
std::vector<Palavra> Palavras(const std::string& texto) {
    std::vector<Palavra> out;
    bool emAspas = false;
    std::string atual;
    bool protegida = false;
    for (char c : texto) {
        // Taken at the first character, because a word in the middle of a literal holds no quote
        // of its own to mark it.
        if (atual.empty()) protegida = emAspas;
        atual += c;
        if (c == '\'') {
            emAspas = !emAspas;
            protegida = true;
        }
        if (c == ' ') {
            out.push_back({atual, protegida});
            atual.clear();
        }
    }
    if (!atual.empty()) out.push_back({atual, protegida || emAspas});
    return out;
}

}  // namespace

// With TVenda mapped to table venda and a property mapped to column ven_id, the word becomes
// "venda.ven_id", or just "ven_id" when vUpdate is set, because the target columns of SET take no
// table prefix.
std::string UtilsSQL::BuscaCampoBD(const std::string& pCampoClasse, bool vUpdate) {
    const std::string palavra = plat::Trim(pCampoClasse);
    std::string classe, propriedade;
    bool virgula = false;
    size_t ponto = palavra.find('.');
    if (ponto != std::string::npos) {
        classe = palavra.substr(0, ponto);
        propriedade = plat::Trim(palavra.substr(ponto + 1));
        // The comma is cut off so that the property can be found, and is put back at the end. One
        // word yields one column, so a column list needs a blank after each comma.
        size_t v = propriedade.find(',');
        if (v != std::string::npos) {
            propriedade = propriedade.substr(0, v);
            virgula = true;
        }
    } else {
        classe = palavra;
        size_t v = classe.find(',');
        if (v != std::string::npos) {
            classe = classe.substr(0, v);
            virgula = true;
        }
    }
    // A word such as "," or ".x" leaves no class name, and substr(1) below would throw on an empty
    // string.
    if (classe.empty()) return pCampoClasse;
    const TMapaEntidade* mapa = TRegistroClasses::Localizar("uc" + classe.substr(1) + "." + classe);
    if (!mapa) return pCampoClasse;

    const std::string tabela = mapa->NomeTabela();
    std::string resultado = vUpdate ? "" : tabela;
    if (propriedade == "*") {
        resultado = tabela + ".*";
    } else if (!propriedade.empty()) {
        if (const TPropriedade* p = mapa->Propriedade(propriedade)) {
            for (const auto& a : p->Atributos) {
                // Atributos mixes several kinds of attribute; only a FieldName supplies a column
                // name.
                auto f = std::get_if<FieldName>(&a);
                if (!f) continue;
                if (vUpdate)
                    resultado = f->Name;
                else
                    resultado += "." + f->Name;
            }
        }
    }
    // Trim removed the blank that ended the word, so a separator is added again to keep the next
    // word apart.
    return resultado + (virgula ? ", " : "  ");
}

// Columns lose their table prefix only between SET and WHERE. In "UPDATE TVenda SET TVenda.a = 1
// WHERE TVenda.b = 2" the table and b are translated with vUpdate false, and a with vUpdate true.
// The blank appended to the input means the result ends in a blank.
std::string UtilsSQL::ConverteClasseToSQL(const std::string& pSqlClasse) {
    bool emUpdate = false, emSet = false, aposWhere = false;
    std::string resultado;
    for (auto& [palavra, protegida] : Palavras(pSqlClasse + " ")) {
        std::string w = palavra;
        if (!protegida) {
            const std::string t = plat::Trim(w);
            if (ComecaCom(t, "T"))
                w = BuscaCampoBD(w, emUpdate && emSet && !aposWhere);
            else if (ComecaCom(t, "UPDATE"))
                emUpdate = true;
            else if (ComecaCom(t, "SET")) {
                emSet = true;
                // A later SET, as in a second statement of the same text, starts a new stretch of
                // bare column names.
                aposWhere = false;
            }
            if (ComecaCom(plat::Trim(w), "WHERE")) {
                aposWhere = true;
                emSet = false;
            }
        }
        resultado += w;
    }
    return resultado;
}

std::string UtilsSQL::ConverteClasseToSQL(const std::string& pSqlClasse, const std::string& psNomeObjeto) {
    const std::string aparado = plat::Trim(pSqlClasse);
    // Returned as it came, without the extra blank that translated text gets. An empty
    // psNomeObjeto skips this test and translates every class.
    if (!psNomeObjeto.empty() && aparado.find(psNomeObjeto) == std::string::npos) return pSqlClasse;
    // The mode comes from the whole text here, not from SET and WHERE as in the other overload:
    // with no FROM, columns after WHERE are bare too.
    bool modoUpdate = plat::UpperCase(aparado).find("FROM") == std::string::npos;
    std::string resultado;
    for (auto& [palavra, protegida] : Palavras(pSqlClasse + " ")) {
        std::string w = palavra;
        if (!protegida) {
            const std::string t = plat::Trim(w);
            if (plat::UpperCase(t) == "FROM") modoUpdate = false;
            if (ComecaCom(t, "T") && (psNomeObjeto.empty() || t.find(psNomeObjeto) != std::string::npos))
                w = BuscaCampoBD(w, modoUpdate);
        }
        resultado += w;
    }
    return resultado;
}

std::unique_ptr<TGenericEntity> UtilsSQL::Instanciar(const std::string& pNomeObjeto) {
    try {
        return TRegistroClasses::Criar(pNomeObjeto);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<TGenericEntity> UtilsSQL::Instanciar(const TMapaEntidade* pClasse) {
    return pClasse ? Instanciar(pClasse->NomeQualificado) : nullptr;
}

// For example, D'Avila becomes 'D''Avila', and an empty text becomes a pair of quotes.
std::string QuotedStr(const std::string& texto) {
    std::string out = "'";
    for (char c : texto) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

namespace {
// The ranges are spelled out so that the locale has no say; accented letters are refused.
bool CaractereNome(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool Simples(const std::string& nome) {
    if (nome.empty()) return false;
    for (const char c : nome)
        if (!CaractereNome(c)) return false;
    return true;
}
}  // namespace

bool IsNomeSqlSimples(const std::string& psNome, TFormaNomeSql forma) {
    const size_t ponto = psNome.find('.');
    if (ponto == std::string::npos || forma == TFormaNomeSql::Simples) return Simples(psNome);
    // Only the first dot separates. In "a.b.c" the right part is "b.c", whose dot is refused, and
    // "a." or ".b" fails on its empty part.
    return Simples(psNome.substr(0, ponto)) && Simples(psNome.substr(ponto + 1));
}

// Returns the very reference it was given, so a name passed as a temporary must be used within the
// same expression.
const std::string& ExigirNomeSql(const std::string& psNome, TFormaNomeSql forma, const std::string& psErro) {
    if (!IsNomeSqlSimples(psNome, forma)) throw plat::EConvertError(psErro + ": '" + psNome + "'");
    return psNome;
}

double ExigirNumeroFinito(double valor) {
    if (!std::isfinite(valor))
        throw plat::EConvertError("'" + plat::FloatToStr(valor, '.') + "' is not a finite floating point value");
    return valor;
}

std::vector<std::string> EntradasListaCampos(const std::string& psLista) {
    std::vector<std::string> out;
    std::string atual;
    // The added ";" closes the last entry, which would otherwise never be stored. Separators in a
    // row add no empty entries, and repeated names are kept.
    for (const char c : psLista + ";") {
        if (CaractereNome(c)) {
            atual += c;
        } else if (!atual.empty()) {
            out.push_back(plat::UpperCase(atual));
            atual.clear();
        }
    }
    return out;
}
