#pragma once
// The generic data-access object over one entity class: every statement is
// built as SQL text from the class's mapping (ucEntity.h) and run on a
// connection the object does not own. Values enter the text only as literals
// (quotes doubled), decimal numbers or null; a generated key is written
// unquoted only when it is an optional sign and digits. Logged statements
// show *** for the values of secret columns (ucSegredos.h).
//
//   TGenericDAO<TFipe> dao(conexao);
//   TFipe f; f.fip_ds_placa = "ABC1D23";
//   dao.incluir(f);                       // key from the sequence, written back
//   auto lida = dao.Read(f.fip_cd_fipe);  // never null: empty values when no row
//   plat::PgTransaction t = dao.Transacao();  // rolled back unless t.Commit()
#include <memory>
#include <string>
#include <vector>

#include "framework/ucEntity.h"
#include "platform/MemDataset.h"
#include "platform/PgConnection.h"
#include "platform/PgQuery.h"

// The part of the object that does not depend on the entity's C++ type.
class TGenericDAOBase {
public:
    TGenericDAOBase(const TMapaEntidade& mapa, plat::PgConnection& pConexao, bool pValorZeroComoNull);
    virtual ~TGenericDAOBase() = default;

    plat::PgConnection* conexao;  // not owned
    bool ValorZeradoComoNull() const { return FValorZeradoComoNull; }
    void SetValorZeradoComoNull(bool valor) { FValorZeradoComoNull = valor; }

    std::string GetNameClass() const;
    std::string GetNameTable() const;
    std::string GetNameKeyField() const;
    std::string GetNameReferenceField() const;
    bool IsKeyField(const std::string& coluna) const;
    // The SQL literal of one value, with "," appended when pComVirgula.
    static std::string GetValueFieldSql(const TValor& valor, int casas, bool pZeroComoNull, bool pForeignKey,
                                        bool pComVirgula);

    // The next key as text ("" without GeneratedQry); "SQL-GETKEY: " logged in debug mode.
    std::string GetKeyGenerateValue();
    std::string GetFieldSql(const std::string& psSql);
    bool executaInsertUpdate(const std::string& pQry);           // translated, not logged
    bool executaInsertUpdateSqlNativo(const std::string& pQry);  // as written, not logged
    void executaUpdateInsert(const std::string& pQry);           // translated, "SQL-UPDATE-INSERT: " logged

    std::unique_ptr<plat::PgQuery> executaNativa(const std::string& pQry);
    std::unique_ptr<plat::PgQuery> executaSql(const std::string& pQry, bool pLog = false);
    // With named parameters (:NAME), bound, never written into the text; the
    // class notation is translated first, so keep a blank on each side of a
    // :NAME. A missing or unknown name throws before anything is sent.
    std::unique_ptr<plat::PgQuery> executaNativa(const std::string& pQry, const plat::PgParams& pParams);
    std::unique_ptr<plat::PgQuery> executaSql(const std::string& pQry, const plat::PgParams& pParams,
                                              bool pLog = false);
    // First field of the first row by its field class (null: an empty text).
    TValor getConteudoCampo(const std::string& pQry);
    // A field's value typed by its field class (null: an empty text).
    static TValor ValorDoCampo(const plat::PgField& campo);
    bool ConsultarSqlFdQuery(plat::PgQuery& qry, const std::string& pQry, bool pbConsiderarNomeObjeto,
                             bool pbSqlDireto);
    std::unique_ptr<plat::PgQuery> ConsultarSqlFdQuery(const std::string& pQry, bool pbConsiderarNomeObjeto,
                                                       bool pbSqlDireto);
    std::string ListarFieldsTabela(bool pbSomenteCampos, bool pbSemAliasDosCampos) const;

    bool IniciaTransacao();
    bool CancelaTransacao();
    bool ConfirmaTransacao();
    // A transaction that rolls back when it goes out of scope uncommitted.
    plat::PgTransaction Transacao() { return plat::PgTransaction(*conexao); }

    // ---- Client datasets, on conexao ----
    // Runs one statement; the rows affected. A text holding more than one is
    // refused by the server (EDatabaseError) and none of it runs.
    int ExecutarDireto(const std::string& pQry);
    // Fills pCds (structure and rows replaced) with what the SQL gives:
    // "sqlConsultar" opens a query (a statement without a result set throws
    // EDatabaseError), "sqlExecutar" runs a statement and keeps the rows it
    // returns, if any; any other name throws EConvertError before any SQL.
    // Fields take the query's field classes; a text field's size is the
    // declared width, else the longest value.
    plat::MemDataset& CdsSql(const std::string& pQry, plat::MemDataset& pCds, const std::string& ptcFuncao);
    std::unique_ptr<plat::MemDataset> CdsSql(const std::string& pQry, const std::string& ptcFuncao);
    std::unique_ptr<plat::MemDataset> CriaCdsSql(const std::string& pQry);
    // The same with named parameters (:NAME), bound, never written into the
    // text; a missing or unknown name throws before anything is sent.
    plat::MemDataset& CdsSql(const std::string& pQry, const plat::PgParams& pParams, plat::MemDataset& pCds,
                             const std::string& ptcFuncao);
    std::unique_ptr<plat::MemDataset> CriaCdsSql(const std::string& pQry, const plat::PgParams& pParams);
    // The XML data packet of the row of that key (all rows without a key).
    std::string ReadCdsXml(const TValor& pValue);
    // XML data packets of a query: translated with the class's name (or
    // none) unless pbSqlDireto.
    std::string ConsultarSql(plat::MemDataset& cds, const std::string& pQry, bool pbConsiderarNomeObjeto,
                             bool pbSqlDireto);
    std::string ConsultarSql(const std::string& pQry, bool pbConsiderarNomeObjeto, bool pbSqlDireto);
    // With named parameters; keep a blank on each side of a :NAME when the
    // text is translated.
    std::string ConsultarSql(const std::string& pQry, const plat::PgParams& pParams, bool pbConsiderarNomeObjeto,
                             bool pbSqlDireto);
    std::string ConsultarSqlComExecute(const std::string& pQry, bool pbConsiderarNomeObjeto);
    // {"OBJ":[rows]} of the translated query.
    std::string ConsultarSqlJson(const std::string& pQry, bool pbConsiderarNomeObjeto);
    // The next key of every GeneratedQry (the last one's), through CriaCdsSql.
    std::string GetKeyGenerateValueDados();
    // FieldName is never a class attribute here: always empty.
    std::string GetNameFieldAtributo(const std::string& psAtributo) const;
    static std::string getCampoJsonString(const std::string& psJson, const std::string& psCampo,
                                          const std::string& psProperty);

protected:
    std::string SqlInsert(TGenericEntity& obj, bool pValorZeroComoNull, const std::string& psListaCamposDesconsiderar,
                          const std::vector<std::string>& pCamposVazioComoTexto);
    bool Incluir(TGenericEntity& obj, bool pValorZeroComoNull, const std::string& psListaCamposDesconsiderar,
                 const std::vector<std::string>& pCamposVazioComoTexto);
    bool Alterar(const TGenericEntity& obj, bool pValorZeroComoNull);
    bool Excluir(const TGenericEntity& obj);
    std::string SqlRead(const std::string& coluna, const TValor& pValue) const;
    std::string CondicaoChaves(const TGenericEntity& obj) const;
    // The class-level writing family. List entries are whole names (runs of
    // letters, digits, underscores), matched ignoring case; psNomeTabela must
    // be a plain name (one dot at most). Without a key condition, a table
    // other than the class's own is refused before any SQL.
    bool IncluirDadosEntidade(TGenericEntity& obj, bool pbGerarChave, const std::string& psNomeTabela,
                              bool pValorZeroComoNull, const std::string& psListaCamposDesconsiderar);
    bool AlterarDadosEntidade(const TGenericEntity& obj, const std::string& psListaCamposAterar,
                              const std::string& psNomeTabela, bool pValorZeroComoNull,
                              plat::PgConnection& pConnection);
    bool ExcluirDadosEntidade(const TGenericEntity& obj, const std::string& psNomeTabela);
    // The text of a class-notation read (ReadDados) before it is fetched.
    std::string SqlReadDados(const TValor& pValue, const std::string& psNomeTabela,
                             const std::string& psNomeCampo) const;
    // Writes a generated key into the key property (a key that is not a
    // sign and digits throws EConvertError).
    static void GravarChaveGerada(const TPropriedade& prop, TGenericEntity& obj, const std::string& gerada);
    // The row mapper over a client dataset's current record.
    static void MapearCds(const TMapaEntidade& mapa, const plat::MemDataset& cds, TGenericEntity& obj);

    // The text of a query as the consulting routines send it: as written
    // when pbSqlDireto, else with class notation translated (to this DAO's
    // table too when pbConsiderarNomeObjeto).
    std::string SqlDaConsulta(const std::string& pQry, bool pbConsiderarNomeObjeto, bool pbSqlDireto = false) const;
    // CdsSql's body; pParams null: the text is sent as written.
    plat::MemDataset& PreencherCds(const std::string& pQry, const plat::PgParams* pParams, plat::MemDataset& pCds,
                                   const std::string& ptcFuncao);
    // The row mapper: loads the columns of the current row whose field class
    // it knows; logs a conversion error and falls back to the text when
    // pbLogar, silently otherwise.
    static void Mapear(const TMapaEntidade& mapa, const plat::PgQuery& qry, TGenericEntity& obj, bool pbLogar);

    const TMapaEntidade& mapa_;

private:
    bool FValorZeradoComoNull;
};

template <class T>
class TGenericDAO : public TGenericDAOBase {
public:
    explicit TGenericDAO(plat::PgConnection& pConexao, bool pValorZeroComoNull = false)
        : TGenericDAOBase(MapaDe<T>(), pConexao, pValorZeroComoNull) {}

    // pCamposVazioComoTexto: text columns whose empty value is written '' (for
    // a NOT NULL column that accepts an empty text) instead of null.
    virtual bool incluir(T& Obj, bool pValorZeroComoNull = false, const std::string& psListaCamposDesconsiderar = "",
                         const std::vector<std::string>& pCamposVazioComoTexto = {}) {
        return Incluir(Obj, pValorZeroComoNull, psListaCamposDesconsiderar, pCamposVazioComoTexto);
    }
    virtual bool alterar(const T& Obj, bool pValorZeroComoNull = false) { return Alterar(Obj, pValorZeroComoNull); }
    virtual bool excluir(const T& Obj) { return Excluir(Obj); }
    // By the first key (any value, quoted); never null.
    virtual std::unique_ptr<T> Read(const TValor& pValue) {
        return ReadObject(SqlRead(GetNameKeyField(), pValue), false);
    }
    // By the reference column, else the key.
    std::unique_ptr<T> ReadReference(const TValor& pValue) {
        const std::string ref = GetNameReferenceField();
        return ReadObject(SqlRead(ref.empty() ? GetNameKeyField() : ref, pValue), false);
    }
    // Builds the INSERT (running the key generator and writing the key back).
    std::string getSqlInsert(T& Obj, bool pValorZeroComoNull = false, const std::string& psLista = "",
                             const std::vector<std::string>& pCamposVazioComoTexto = {}) {
        return SqlInsert(Obj, pValorZeroComoNull, psLista, pCamposVazioComoTexto);
    }
    std::unique_ptr<T> ReadObject(const std::string& pQry, bool pConverteClasse) {
        auto qry = pConverteClasse ? executaSql(pQry) : executaNativa(pQry);
        return desmontaObj(*qry);
    }
    std::unique_ptr<T> ReadObject(const std::string& pQry, bool pConverteClasse, const plat::PgParams& pParams) {
        auto qry = pConverteClasse ? executaSql(pQry, pParams) : executaNativa(pQry, pParams);
        return desmontaObj(*qry);
    }
    std::vector<std::unique_ptr<T>> readList(const std::string& pConsulta, bool ConverteClasse) {
        auto qry = ConverteClasse ? executaSql(pConsulta) : executaNativa(pConsulta);
        std::vector<std::unique_ptr<T>> lista;
        for (qry->First(); !qry->Eof(); qry->Next()) lista.push_back(desmontaObj(*qry));
        return lista;
    }
    static std::unique_ptr<T> desmontaObj(const plat::PgQuery& pQry) {
        auto obj = CreateInstance();
        Mapear(MapaDe<T>(), pQry, *obj, true);
        return obj;
    }
    static std::unique_ptr<T> CreateInstance() { return std::make_unique<T>(); }
    void atualizaObj(const std::string& pSql, T& vObj) {
        auto qry = executaSql(pSql);
        Mapear(mapa_, *qry, vObj, false);
    }

    // ---- Class-level writing and reading family (see the base) ----
    virtual bool IncluirDados(T& Obj, bool pbGerarChave, const std::string& psNomeTabela = "",
                              bool pValorZeroComoNull = false, const std::string& psListaCamposDesconsiderar = "") {
        return IncluirDadosEntidade(Obj, pbGerarChave, psNomeTabela, pValorZeroComoNull, psListaCamposDesconsiderar);
    }
    // Sets the non-key columns named in the list (all when it is empty);
    // true when a row was changed.
    virtual bool AlterarDados(const T& Obj, const std::string& psListaCamposAterar, const std::string& psNomeTabela,
                              bool pValorZeroComoNull, plat::PgConnection& pConnection) {
        return AlterarDadosEntidade(Obj, psListaCamposAterar, psNomeTabela, pValorZeroComoNull, pConnection);
    }
    virtual bool ExcluirDados(const T& Obj, const std::string& psNomeTabela = "") {
        return ExcluirDadosEntidade(Obj, psNomeTabela);
    }
    // By psNomeCampo (class notation allowed: "TClasse.propriedade"), else
    // the key, in psNomeTabela, else the class's table; never null.
    std::unique_ptr<T> ReadDados(const TValor& pValue, const std::string& psNomeTabela = "",
                                 const std::string& psNomeCampo = "") {
        auto cds = CriaCdsSql(SqlReadDados(pValue, psNomeTabela, psNomeCampo));
        return desmontaObjCds(*cds);
    }
    static std::unique_ptr<T> desmontaObjCds(const plat::MemDataset& pQry) {
        auto obj = CreateInstance();
        MapearCds(MapaDe<T>(), pQry, *obj);
        return obj;
    }
    // The JSON of a new, empty instance.
    std::string StringJson() const { return CreateInstance()->StringJson(false); }
};
