/*
 * Turns mapped entities into SQL text, runs it over one PostgreSQL connection and copies query
 * results back into entities. The map supplies the table, columns and keys, and
 * AcrescentarValorSql writes the values read from the entity as literals. Incluir, Alterar and
 * Excluir log the masked statement before executing it. Query text either passes through
 * UtilsSQL::ConverteClasseToSQL or, in the native variants, goes out as given. Results return
 * through Mapear for a whole entity, or through ValorDoCampo for a single field. Statements and
 * transaction calls share the connection, so work done between IniciaTransacao and its commit or
 * rollback belongs together.
 */
#include "framework/ucGenericDao.h"

#include <charconv>
#include <cmath>

#include "framework/ucGenericDaoCampo.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "framework/ucUtilsDB.h"
#include "framework/ucUtilsSQL.h"
#include "platform/Base64.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace {

const char* kTipoNaoSuportado = "Type not Supported";

// An optional sign and digits: the only generated key written unquoted.
bool ChaveNumerica(const std::string& g) {
    // An empty string is no problem here: g[0] then reads the terminating NUL, i stays 0 and the
    // next test refuses it. A sign alone is refused there too, so "-12" passes but "+" does not.
    size_t i = g[0] == '-' || g[0] == '+' ? 1 : 0;
    if (i >= g.size()) return false;
    for (; i < g.size(); ++i)
        if (g[i] < '0' || g[i] > '9') return false;
    return true;
}

// A statement with a NUL byte is refused before its line: the log never holds the byte.
void LogarSql(const std::string& prefixo, const std::string& sql) {
    plat::RefuseNulBytes(sql);
    GravarLog(prefixo + MascararSql(sql));
}

// A number as SQL reads it: plain decimal digits with a point, the 15
// significant digits of FloatToStr with its exponent (if any) spelled out.
// NaN and the infinities have no such form (bare, the server would read NAN
// or INF as a column name).
void AcrescentarDecimalSql(std::string& out, double d) {
    ExigirNumeroFinito(d);
    if (d == 0) {
        out += '0';  // negative zero too
        return;
    }
    // Precision 14 gives one digit before the point and fourteen after it, hence 15 significant
    // digits. Taking 1234.5, buf holds 1.23450000000000e+03.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
    const char* p = buf;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    // Collects the digits without the point, then drops trailing zeros but keeps at least one
    // digit: 1234.5 leaves "12345" and n = 5.
    char digitos[16];
    size_t n = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') digitos[n++] = *p;
    while (n > 1 && digitos[n - 1] == '0') --n;
    // from_chars accepts a minus but no plus sign, so a '+' after the 'e' is stepped over while a
    // '-' is left for it to read.
    int expoente = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, expoente);
    // The point stands after the first digit, moved by the exponent.
    const long ponto = 1L + expoente;
    // The value is below 1, so zeros fill the gap after the point: 0.00125 has digits "125" and
    // exponent -3, ponto is -2, and the result is "0." + "00" + "125".
    if (ponto <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-ponto), '0');
        out.append(digitos, n);
    } else if (static_cast<size_t>(ponto) >= n) {
        // A whole number, padded up to its size: 1500 has digits "15" and ponto 4, so two zeros
        // follow.
        out.append(digitos, n);
        out.append(static_cast<size_t>(ponto) - n, '0');
    } else {
        // The point falls inside the digits: for 1234.5 ponto is 4, giving "1234", the point and
        // "5".
        out.append(digitos, static_cast<size_t>(ponto));
        out += '.';
        out.append(digitos + ponto, n - static_cast<size_t>(ponto));
    }
}

// GetValueFieldSql appended to `out`.
void AcrescentarValorSql(std::string& out, const TValor& v, int casas, bool pZeroComoNull, bool pForeignKey,
                         bool pComVirgula) {
    // Shared by the three date and time types; a value of exactly 0 is written as null, anything
    // else as a quoted text in the given format.
    auto data = [&](const char* formato) {
        const double d = v.AsFloat();
        out += d == 0 ? std::string("null") : QuotedStr(plat::FormatDateTime(formato, d));
    };
    switch (v.Tipo()) {
        case TTipoPropriedade::DateTime:
            data("dd/mm/yyyy hh:nn:ss");
            break;
        case TTipoPropriedade::Time:
            data("hh:nn:ss");
            break;
        case TTipoPropriedade::Date:
            data("yyyy-mm-dd");
            break;
        case TTipoPropriedade::Integer:
        case TTipoPropriedade::Int64: {
            const std::int64_t n = v.AsInt64();
            // A foreign key of 0 becomes null even when the caller keeps zeros, since a stored 0
            // would have to match a row of the referenced table.
            if (n == 0 && (pZeroComoNull || pForeignKey)) {
                out += " null";
            } else {
                // An int64 needs at most 20 characters with its sign, so the buffer always
                // suffices.
                char buf[24];
                out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
            }
            break;
        }
        case TTipoPropriedade::String: {
            const std::string s = v.AsString();
            // An empty text is stored as null; SqlInsert handles the columns that want '' instead
            // before it gets here.
            out += s.empty() ? std::string("null") : QuotedStr(s);
            break;
        }
        case TTipoPropriedade::Boolean:
            out += v.AsBoolean() ? "true" : "false";
            break;
        case TTipoPropriedade::Float: {
            double d = v.AsFloat();
            // With casas at 0 or less the number is not cut. NaN and the infinities skip the cut
            // as well, so they reach the finite check in AcrescentarDecimalSql unchanged.
            if (casas > 0 && std::isfinite(d)) d = TruncarCasas(casas, d);
            AcrescentarDecimalSql(out, d);
            break;
        }
        case TTipoPropriedade::Bytes:
            // The Base64 alphabet has no quote character, so the text can stand between quotes
            // without doubling.
            out += "decode('" + plat::EncodeBase64(v.AsBytes()) + "', 'base64') ";
            break;
        default:
            throw plat::Exception(kTipoNaoSuportado);
    }
    // The comma follows the value, so a caller building a list must remove the last one.
    if (pComVirgula) out += ',';
}

// Only the names in the list are lowercased; nome is compared as it stands, so it can match only
// when it is already in lower case.
bool Contem(const std::vector<std::string>& nomes, const std::string& nome) {
    for (const auto& n : nomes)
        if (plat::LowerCase(n) == nome) return true;
    return false;
}

}  // namespace

// Only the address of the connection is kept, so the connection must outlive this object.
TGenericDAOBase::TGenericDAOBase(const TMapaEntidade& mapa, plat::PgConnection& pConexao, bool pValorZeroComoNull)
    : conexao(&pConexao), mapa_(mapa), FValorZeradoComoNull(pValorZeroComoNull) {}

std::string TGenericDAOBase::GetNameClass() const { return mapa_.NomeClasse; }
std::string TGenericDAOBase::GetNameTable() const { return mapa_.NomeTabela(); }
std::string TGenericDAOBase::GetNameKeyField() const { return mapa_.NomeChave(); }
std::string TGenericDAOBase::GetNameReferenceField() const { return mapa_.NomeReferencia(); }
bool TGenericDAOBase::IsKeyField(const std::string& coluna) const { return mapa_.IsKeyField(coluna); }

std::string TGenericDAOBase::GetValueFieldSql(const TValor& v, int casas, bool pZeroComoNull, bool pForeignKey,
                                              bool pComVirgula) {
    std::string out;
    AcrescentarValorSql(out, v, casas, pZeroComoNull, pForeignKey, pComVirgula);
    return out;
}

// Gives "" when the map has no key query, and SqlInsert then writes the key value the entity
// already holds.
std::string TGenericDAOBase::GetKeyGenerateValue() {
    const std::string sql = mapa_.GeneratedQuery();
    if (sql.empty()) return "";
    if (IsDebug()) LogarSql("SQL-GETKEY: ", sql);
    return GetFieldSql(sql);
}

// Runs the text as given and returns the first column as text, or "" when the result has no
// columns.
std::string TGenericDAOBase::GetFieldSql(const std::string& psSql) {
    plat::PgQuery qry(*conexao);
    qry.Open(psSql);
    return qry.FieldCount() > 0 ? qry.Fields(0).AsString() : "";
}

// Builds the column list and the value list side by side, each entry followed by a comma, so both
// must gain an entry for the same columns. A generated key of 7 with a name gives "INSERT INTO t (
// id,nome ) VALUES ( 7,'Ana' ) ". It also changes obj, which receives the generated key before the
// statement is executed.
std::string TGenericDAOBase::SqlInsert(TGenericEntity& obj, bool pValorZeroComoNull,
                                       const std::string& psListaCamposDesconsiderar,
                                       const std::vector<std::string>& pCamposVazioComoTexto) {
    const TMapaEntidade::TPlanoInsercao& plano = mapa_.PlanoInsercao();
    std::string gerada = GetKeyGenerateValue();
    const bool zeroComoNull = pValorZeroComoNull || ValorZeradoComoNull();
    const std::string lista = plat::UpperCase(psListaCamposDesconsiderar);
    std::string sql = "INSERT INTO " + plano.Tabela + " ( ";
    std::string valores;
    valores.reserve(256);
    bool algum = false;
    // The index ties each column to its entries in plano.EhChave and plano.ColunasMaiusculas, so
    // those must keep the order of mapa_.Colunas.
    for (size_t i = 0; i < mapa_.Colunas.size(); ++i) {
        const TColuna& c = mapa_.Colunas[i];
        const TPropriedade& prop = mapa_.PropriedadeDe(c);
        const TValor valor = prop.Ler(obj);
        // An empty value leaves its column out of the statement. This comes before the key
        // handling, so a generated key is used only where the key property already holds a value.
        if (valor.IsEmpty()) continue;
        sql += c.Nome;
        sql += ',';
        algum = true;
        const bool chave = plano.EhChave[i];
        // When the caller's list names this key column, the generated key is discarded, and this
        // and later key columns write the entity's own values.
        if (chave && !gerada.empty() && !lista.empty()) {
            const std::string& col = plano.ColunasMaiusculas[i];
            if (lista == col || lista.find(col + ",") != std::string::npos ||
                lista.find(col + ";") != std::string::npos)
                gerada.clear();
        }
        if (!chave || gerada.empty()) {
            // Columns named in pCamposVazioComoTexto store an empty text as '', where
            // AcrescentarValorSql would write null.
            if (valor.Tipo() == TTipoPropriedade::String && valor.AsString().empty() &&
                Contem(pCamposVazioComoTexto, c.Nome))
                valores += "'',";
            else
                AcrescentarValorSql(valores, valor, c.Casas, zeroComoNull, c.ForeignKey, true);
            continue;
        }
        // Must run before the key is appended: it throws unless the key is a sign and digits, and
        // the key goes into the SQL unquoted.
        GravarChaveGerada(prop, obj, gerada);
        valores += gerada;
        valores += ',';
    }
    // Each list is trimmed only if it has content, because pop_back on an empty string is
    // undefined.
    if (algum) sql.pop_back();
    if (!valores.empty()) valores.pop_back();
    sql += " ) VALUES ( ";
    sql += valores;
    sql += " ) ";
    return sql;
}

// Stores the generated key in the entity, converted to the property's type. The digits check
// applies to String properties too, since SqlInsert writes the key bare whatever the type.
void TGenericDAOBase::GravarChaveGerada(const TPropriedade& prop, TGenericEntity& obj, const std::string& gerada) {
    if (!ChaveNumerica(gerada)) throw plat::EConvertError("'" + gerada + "' is not a valid integer value");
    switch (prop.Tipo) {
        case TTipoPropriedade::Integer:
            return prop.Gravar(obj, TValor(plat::StrToInt(gerada)));
        case TTipoPropriedade::Int64:
            return prop.Gravar(obj, TValor(plat::StrToInt64(gerada)));
        case TTipoPropriedade::String:
            return prop.Gravar(obj, TValor(gerada));
        default:
            throw plat::Exception(kTipoNaoSuportado);
    }
}

bool TGenericDAOBase::Incluir(TGenericEntity& obj, bool pValorZeroComoNull,
                              const std::string& psListaCamposDesconsiderar,
                              const std::vector<std::string>& pCamposVazioComoTexto) {
    const std::string sql = SqlInsert(obj, pValorZeroComoNull, psListaCamposDesconsiderar, pCamposVazioComoTexto);
    // Logged before execution, so a statement that the server rejects is in the log as well.
    LogarSql("SQL-INSERT: ", sql);
    return conexao->ExecSQL(sql) > 0;
}

// Joins the non-empty key columns, as in "WHERE a = 1 AND b = 2". The result is an empty string
// when no key column holds a value.
std::string TGenericDAOBase::CondicaoChaves(const TGenericEntity& obj) const {
    std::string condicao;
    for (const TColuna& c : mapa_.Colunas) {
        if (!IsKeyField(c.Nome)) continue;
        const TValor valor = mapa_.PropriedadeDe(c).Ler(obj);
        if (valor.IsEmpty()) continue;
        // Zero is kept as 0 even for a key that is also a foreign key: a comparison with "= null"
        // would match no row.
        condicao +=
            (condicao.empty() ? "WHERE " : " AND ") + c.Nome + " = " + GetValueFieldSql(valor, 0, false, false, false);
    }
    return condicao;
}

bool TGenericDAOBase::Alterar(const TGenericEntity& obj, bool pValorZeroComoNull) {
    const bool zeroComoNull = pValorZeroComoNull || ValorZeradoComoNull();
    std::string lista;
    for (const TColuna& c : mapa_.Colunas) {
        const TValor valor = mapa_.PropriedadeDe(c).Ler(obj);
        // Key columns serve only in the condition, read-only ones are never written, and an empty
        // value leaves the stored column as it is. A partly filled entity therefore changes only
        // what it holds.
        if (valor.IsEmpty() || IsKeyField(c.Nome) || c.ReadOnly) continue;
        // Places are passed as 0, so a Float is written with its 15 significant digits and not cut
        // to c.Casas.
        lista += c.Nome + " = " + GetValueFieldSql(valor, 0, zeroComoNull, c.ForeignKey, true);
    }
    if (!lista.empty()) lista.pop_back();
    const std::string sql = "UPDATE " + GetNameTable() + " SET " + " " + lista + " " + CondicaoChaves(obj);
    LogarSql("SQL-UPDATE: ", sql);
    return conexao->ExecSQL(sql) > 0;
}

bool TGenericDAOBase::Excluir(const TGenericEntity& obj) {
    const std::string condicao = CondicaoChaves(obj);
    const std::string sql = "DELETE  FROM " + GetNameTable() + (condicao.empty() ? "" : " " + condicao);
    LogarSql("SQL-DELETE: ", sql);
    return conexao->ExecSQL(sql) > 0;
}

// Converts the text first and then shares the native path; neither of the two logs the statement.
// True means that at least one row was affected.
bool TGenericDAOBase::executaInsertUpdate(const std::string& pQry) {
    return executaInsertUpdateSqlNativo(UtilsSQL::ConverteClasseToSQL(pQry));
}

bool TGenericDAOBase::executaInsertUpdateSqlNativo(const std::string& pQry) { return conexao->ExecSQL(pQry) > 0; }

// Unlike executaInsertUpdate, this logs the converted statement and does not tell the caller how
// many rows it touched.
void TGenericDAOBase::executaUpdateInsert(const std::string& pQry) {
    const std::string sql = UtilsSQL::ConverteClasseToSQL(pQry);
    LogarSql("SQL-UPDATE-INSERT: ", sql);
    conexao->ExecSQL(sql);
}

// Selects the mapped columns by name. An empty coluna means no condition, so the statement then
// reads the whole table.
std::string TGenericDAOBase::SqlRead(const std::string& coluna, const TValor& pValue) const {
    std::string campos;
    for (const TColuna& c : mapa_.Colunas) campos += c.Nome + ",";
    std::string sql = "SELECT " + campos;
    sql.pop_back();
    sql += " FROM " + GetNameTable();
    // The value is quoted whatever its type: PostgreSQL takes an untyped literal such as '42' as
    // the type of the column it is compared with. The column name goes in as given.
    if (!coluna.empty()) sql += " WHERE " + coluna + " = " + QuotedStr(pValue.ToString());
    return sql;
}

void TGenericDAOBase::Mapear(const TMapaEntidade& mapa, const plat::PgQuery& qry, TGenericEntity& obj, bool pbLogar) {
    for (const TColuna& c : mapa.Colunas) {
        const auto campo = qry.FindField(c.Nome);
        // A mapped column that the query did not select leaves its property untouched, so partial
        // selects can fill an entity.
        if (!campo) continue;
        const TPropriedade& prop = mapa.PropriedadeDe(c);
        // Kept as a lambda so that the text is read and trimmed only when a conversion asks for
        // it.
        auto texto = [&] { return plat::Trim(campo->AsString()); };
        auto registrar = [&](const plat::Exception& e) {
            if (pbLogar) GravarLogErro(e.className() + " - ConversaoField: " + c.Nome + " Erro: " + e.message());
        };
        try {
            // Any other class: the property keeps the value it was created with.
            GravarValorDoCampo(prop, obj, *campo, texto);
        } catch (const plat::Exception& e) {
            // The value could not be stored in its own type: the failure is logged if wanted, and
            // the trimmed text of the field is tried instead.
            registrar(e);
            try {
                prop.Gravar(obj, TValor(texto()));
            } catch (const plat::Exception& e2) {
                registrar(e2);
                prop.Gravar(obj, TValor(texto()));
            }
        }
    }
}

// The query comes back open and belongs to the caller. It runs on this object's connection, which
// has to stay alive while the query is in use.
std::unique_ptr<plat::PgQuery> TGenericDAOBase::executaNativa(const std::string& pQry) {
    auto qry = std::make_unique<plat::PgQuery>(*conexao);
    qry->Open(pQry);
    return qry;
}

std::unique_ptr<plat::PgQuery> TGenericDAOBase::executaSql(const std::string& pQry, bool pLog) {
    const std::string sql = UtilsSQL::ConverteClasseToSQL(pQry);
    if (pLog) LogarSql("", sql);
    return executaNativa(sql);
}

std::unique_ptr<plat::PgQuery> TGenericDAOBase::executaNativa(const std::string& pQry, const plat::PgParams& pParams) {
    auto qry = std::make_unique<plat::PgQuery>(*conexao);
    qry->Open(pQry, pParams);
    return qry;
}

std::unique_ptr<plat::PgQuery> TGenericDAOBase::executaSql(const std::string& pQry, const plat::PgParams& pParams,
                                                           bool pLog) {
    const std::string sql = UtilsSQL::ConverteClasseToSQL(pQry);
    // Only the SQL text is logged; the parameter values do not appear in the log.
    if (pLog) LogarSql("", sql);
    return executaNativa(sql, pParams);
}

// Reads the first column of the result, so the query must return at least one.
TValor TGenericDAOBase::getConteudoCampo(const std::string& pQry) {
    auto qry = executaSql(pQry);
    return ValorDoCampo(qry->Fields(0));
}

TValor TGenericDAOBase::ValorDoCampo(const plat::PgField& campo) {
    using plat::FieldType;
    // Null is tested before the type, giving an empty TValor instead of a 0 or "" that could pass
    // for real data.
    if (campo.IsNull()) return TValor();
    switch (campo.DataType()) {
        case FieldType::ftInteger:
        case FieldType::ftSmallint:
            return TValor(campo.AsInteger());
        case FieldType::ftLargeint:
            return TValor(campo.AsLargeInt());
        case FieldType::ftBCD:
        case FieldType::ftFloat:
            return TValor(campo.AsFloat());
        case FieldType::ftBoolean:
            return TValor(campo.AsBoolean());
        case FieldType::ftDate:
        case FieldType::ftTime:
        case FieldType::ftDateTime:
        case FieldType::ftTimeStamp:
            return TValor(TDateTime(campo.AsDateTime()));
        // Column types not listed above are carried as text.
        default:
            return TValor(campo.AsString());
    }
}

std::string TGenericDAOBase::SqlDaConsulta(const std::string& pQry, bool pbConsiderarNomeObjeto,
                                           bool pbSqlDireto) const {
    // Direct SQL is passed on untouched. Otherwise it is converted, with this entity's class name
    // as an extra argument only when the caller asks for it.
    return pbSqlDireto ? pQry : UtilsSQL::ConverteClasseToSQL(pQry, pbConsiderarNomeObjeto ? GetNameClass() : "");
}

bool TGenericDAOBase::ConsultarSqlFdQuery(plat::PgQuery& qry, const std::string& pQry, bool pbConsiderarNomeObjeto,
                                          bool pbSqlDireto) {
    const std::string sql = SqlDaConsulta(pQry, pbConsiderarNomeObjeto, pbSqlDireto);
    // The caller's query may still hold an earlier result, so it is closed before the new text is
    // opened.
    qry.Close();
    qry.Open(sql);
    // This is the only value returned, so it says nothing about whether rows were found.
    return true;
}

std::unique_ptr<plat::PgQuery> TGenericDAOBase::ConsultarSqlFdQuery(const std::string& pQry,
                                                                    bool pbConsiderarNomeObjeto, bool pbSqlDireto) {
    auto qry = std::make_unique<plat::PgQuery>(*conexao);
    ConsultarSqlFdQuery(*qry, pQry, pbConsiderarNomeObjeto, pbSqlDireto);
    return qry;
}

// For two columns the full form is "SELECT t.id as Id, t.nome as Nome  FROM t". With
// pbSomenteCampos only the field list is returned, ending in a blank so that more SQL can follow.
std::string TGenericDAOBase::ListarFieldsTabela(bool pbSomenteCampos, bool pbSemAliasDosCampos) const {
    const std::string tabela = GetNameTable();
    std::string sql = pbSomenteCampos ? "" : "SELECT ";
    for (const TColuna& c : mapa_.Colunas) {
        sql += tabela + "." + c.Nome;
        // The alias is the property's name, so result columns can be looked up by property; Mapear
        // looks them up by column name.
        if (!pbSemAliasDosCampos) sql += " as " + mapa_.PropriedadeDe(c).Nome;
        sql += ", ";
    }
    sql = plat::Trim(sql.substr(0, sql.size() >= 2 ? sql.size() - 2 : 0));
    if (!sql.empty() && sql.back() == ',') sql = plat::Trim(sql.substr(0, sql.size() - 1));
    sql += " ";
    if (!pbSomenteCampos) sql += " FROM " + tabela;
    return sql;
}

// Begins the transaction on the connection that the statements above use, so those that follow
// take part in it until ConfirmaTransacao or CancelaTransacao.
bool TGenericDAOBase::IniciaTransacao() {
    UtilsDB::beginTransacao(*conexao);
    return true;
}

bool TGenericDAOBase::CancelaTransacao() {
    UtilsDB::RollBack(*conexao);
    return true;
}

bool TGenericDAOBase::ConfirmaTransacao() {
    UtilsDB::commit(*conexao);
    return true;
}
