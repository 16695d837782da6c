#pragma once
// SQL written with entity class and property names ("select * from TVenda
// where TVenda.ven_ds_referencia = ...") translated into table and column
// names from the classes' mappings. A class TXxx is looked up in the class
// registry as "ucXxx.TXxx". Words are cut at blanks only. Quoted text is
// left untouched: a word inside a quoted literal, or holding a quote, passes
// unchanged and never counts as UPDATE, SET, WHERE or FROM.
#include <memory>
#include <string>
#include <vector>

#include "framework/ucEntity.h"

class UtilsSQL {
public:
    static std::string ConverteClasseToSQL(const std::string& pSqlClasse);
    static std::string ConverteClasseToSQL(const std::string& pSqlClasse, const std::string& psNomeObjeto);
    // The SQL for one word (with the blank that ends it).
    static std::string BuscaCampoBD(const std::string& pCampoClasse, bool vUpdate);
    // A new object of the class registered under that qualified name
    // ("ucVenda.TVenda"), or of the given class; null on any failure.
    static std::unique_ptr<TGenericEntity> Instanciar(const std::string& pNomeObjeto);
    static std::unique_ptr<TGenericEntity> Instanciar(const TMapaEntidade* pClasse);
};

// A text as an SQL literal: single quotes around, inner quotes doubled.
std::string QuotedStr(const std::string& texto);

// A table or column name that goes into SQL text as it is: letters, digits
// and underscores, not empty; a qualified one may also be "schema.table" or
// "table.column" (one dot).
enum class TFormaNomeSql { Simples, Qualificado };
bool IsNomeSqlSimples(const std::string& psNome, TFormaNomeSql forma = TFormaNomeSql::Qualificado);
// The name unchanged, or plat::EConvertError "<psErro>: '<name>'".
const std::string& ExigirNomeSql(const std::string& psNome, TFormaNomeSql forma = TFormaNomeSql::Qualificado,
                                 const std::string& psErro = "Nome SQL invalido");
// A number that goes into SQL text: NaN and the infinities have no literal
// (bare, the server would read NAN or INF as a column name). The number
// unchanged, or plat::EConvertError "'<value>' is not a finite floating point
// value" (the value as plat::FloatToStr writes it with '.').
double ExigirNumeroFinito(double valor);
// The refusal text of the guards on a column name.
inline constexpr const char* kNomeCampoInvalido = "Nome de campo invalido";
// The entries of a column list: the runs of letters, digits and underscores,
// upper-cased ("abp_ds_nsu;ABP_VL_PAGAMENTO" gives two).
std::vector<std::string> EntradasListaCampos(const std::string& psLista);
