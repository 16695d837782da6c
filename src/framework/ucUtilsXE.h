#pragma once
// Conversions between four shapes of the same data: entity objects (through
// their property table), in-memory client datasets, the client-dataset XML
// packet and JSON in the packet envelope; reading single values out of JSON
// answers; and the framework's message packets ("SERVIDOR_MENSAGEM",
// "SERVIDOR_AVISO", "SERVIDOR_DADOS"). No instances; nothing kept.
//
// Single-value readers (getCampoJsonString, getStringJson, getCampoJson,
// TryGetCampoJson) never raise for text that does not parse.
#include <memory>
#include <string>
#include <vector>

#include "framework/ucEntity.h"
#include "platform/FieldType.h"
#include "platform/Json.h"
#include "platform/MemDataset.h"

class UtilsXE {
public:
    UtilsXE() = delete;

    using TListaObjetos = std::vector<std::unique_ptr<TGenericEntity>>;

    // ---- Reading single values -------------------------------------------
    // The value text of the member psCampo, looked up inside the "OBJ" part
    // when psJson names psProperty; empty when absent. Client-dataset XML is
    // read through CdsXmlToJson.
    static std::string getCampoJsonString(const std::string& psJson, const std::string& psCampo,
                                          const std::string& psProperty);
    // The value text of the member psCampo of an object already parsed
    // (blanks around a name and case aside; the last such member wins); empty
    // when absent. getCampoJsonString's rule for a member.
    static std::string getCampoJsonValor(const plat::Json& objeto, const std::string& psCampo);
    // getCampoJsonString of the element at piIndice (-1: the first) of the
    // array psJson; empty past the end or for text that is not an array.
    static std::string getCampoJsonArrayString(const std::string& psJson, const std::string& psCampo, int piIndice,
                                               const std::string& psProperty);
    // The first value after the first member named exactly psCampo, by its
    // token: integer int64_t, float double, string text, Boolean bool, date
    // the TDateTime as double; JSON null and absence give the empty text.
    static plat::FieldValue getCampoJson(const std::string& psJson, const std::string& psCampo);
    // The text of the value at path psCampo ("a.b", "a[0]"), and of
    // psSubCampo inside it when given; empty when absent. An error gives empty
    // and the log line "Falha TryGetCampoJson json: ..." with secrets masked.
    static std::string TryGetCampoJson(const std::string& psJson, const std::string& psCampo,
                                       const std::string& psSubCampo = "");
    // The psProperty part of psParametro (an object or array as its JSON
    // text, another value as its text), brackets of an array removed unless
    // pbArray; pbRetornaSomenteSeExistir gives empty when psProperty is not
    // named; pbUtilsJson reads a top-level value only; pbRemoveAspas removes
    // every double quote from the result. Client-dataset XML is read as
    // {psProperty: rows} first.
    static std::string getStringJson(const std::string& psParametro, const std::string& psProperty, bool pbArray,
                                     bool pbRetornaSomenteSeExistir, bool pbUtilsJson, bool pbRemoveAspas);

    // ---- Envelope --------------------------------------------------------
    // {"RET":0, psProperty: pPacote as a JSON string}
    static std::string RetornaObjeto(const std::string& pPacote, const std::string& psProperty);
    // With pbRetornoPadrao, a text that holds none of {"OBJ":, {"CAM": (also
    // with escaped quotes) becomes {"OBJ": + text + }; otherwise unchanged.
    static std::string JsonToJsonPadraoOBJ(const std::string& pJson, bool pbRetornoPadrao);
    // The object member psProperty of the parsed object, or the object
    // itself; EConvertError when the text is not a JSON object.
    static plat::Json JsonToJSONObject(const std::string& psParametro, const std::string& psProperty);

    // ---- Dataset to JSON -------------------------------------------------
    // One object per row from the first. pbRetornoPadrao: {"RET":0,"OBJ":
    // "<array as a string>"}; otherwise {psProperty: array}. A failing field
    // logs "CdsToJson <field>: <message>" and the text built so far is given.
    // A null field is written by its type too: 0, false or "".
    static std::string CdsToJson(plat::MemDataset& Cds, const std::string& psProperty, bool pbRetornoPadrao);
    // The current row as a JSON object.
    static std::string CdsToJsonObject(const plat::MemDataset& Cds);
    // CdsToJson of the dataset read from the packet, not in the standard form.
    static std::string CdsXmlToJson(const std::string& psParametro, const std::string& psProperty);
    // {psProperty: [rows]} with every field as a string of its text,
    // indented by two blanks per level, lines ended by LF.
    static std::string CdsXmlToJsonWRITER(plat::MemDataset& Cds, const std::string& psProperty);
    // Appends one object per row (keys in upper case) to JsonArray; a null
    // field by its type (0, false or "").
    static void cdsParaJArray(plat::MemDataset& pCds_Dados, plat::Json& JsonArray);

    // ---- JSON to dataset -------------------------------------------------
    // Rows of the array that starts at the member psProperty (or at the start
    // of the text) appended to the dataset; see ucUtilsXEDataset.cpp for
    // the rules. A null Cds gets a new dataset. A text over kMaxJsonBytes is
    // refused whole ("JsonToCds - : JSON maior que o limite de <n> bytes" in
    // the log), the dataset left as it was. A new field takes its type from
    // the first value it meets; one created as integer becomes a float field,
    // keeping its rows, when a later value of the same text (of the same
    // array, for JsonArrayToCds) has a fraction. A field the dataset had
    // before keeps its type: a value it cannot hold is logged and left out.
    static constexpr size_t kMaxJsonBytes = plat::MemDataset::kMaxPacketBytes;
    static void SetJsonToCdsLimitForTesting(size_t bytes);  // 0: kMaxJsonBytes again
    static void JsonToCds(std::unique_ptr<plat::MemDataset>& Cds, const std::string& psJson,
                          const std::string& psProperty, bool pbPermiteInserirCampo, bool pbLimpar);
    static void JsonToCds(plat::MemDataset& Cds, const std::string& psJson, const std::string& psProperty,
                          bool pbPermiteInserirCampo, bool pbLimpar);
    static void JsonArrayToCds(std::unique_ptr<plat::MemDataset>& Cds, const std::string& psJson,
                               const std::string& psProperty, bool pbPermiteInserirCampo, bool pbLimpar,
                               bool pbGerenciarInclusao);
    // The packet of a new dataset filled by JsonToCds.
    static std::string JsonToXml(const std::string& psJson, const std::string& psProperty);

    // ---- Objects and datasets --------------------------------------------
    // Structure from the properties when the dataset has no fields (and not
    // pbEditar); then, unless pbSomenteEstrutura, the object's values into a
    // new row (or the current one, pbEditar), posted.
    static void ObjetoToCds(plat::MemDataset& CdsTemp, const TGenericEntity& pOpjeto, bool pbSomenteEstrutura,
                            bool pbEditar);
    // Structure only, from a class.
    static void ObjetoToCds(plat::MemDataset& CdsTemp, const TMapaEntidade& pClasse);
    // The current row into the properties of the same names (case ignored).
    static void CdsToObjeto(const plat::MemDataset& CdsTemp, TGenericEntity& pOpjeto, bool pObrigatorioTodos);
    static void CdsXmlToObjeto(TGenericEntity& pOpjeto, const std::string& psParametro);

    // ---- Objects and JSON ------------------------------------------------
    static std::string ObjetoToJson(const TGenericEntity& pOpjeto, bool pbRetornoPadrao);
    // A JSON array of one string per object, each holding its JSON text.
    static std::string ListaObjetoToJson(const std::vector<const TGenericEntity*>& pListaOpjeto, bool pbRetornoPadrao);
    // Fills pOpjeto from the psProperty part of the text; returns it.
    static TGenericEntity& JsonToObjeto(TGenericEntity& pOpjeto, const std::string& psParametro,
                                        const std::string& psProperty);
    // One new object of the class per element of the array (not an array:
    // empty); the caller owns them.
    static TListaObjetos JsonListObjeto(const std::string& jsonString, const TMapaEntidade& classe);
    // One new object of objRef's class per element, each filled by
    // JsonToObjeto(element, "OBJ"); objRef itself is not changed.
    static TListaObjetos JsonListObjetoDefinido(const std::string& jsonString, const TGenericEntity& objRef);
    // Reads nothing, changes nothing; returns Item.
    static TListaObjetos& JsonToListaObjeto(const std::string& jsonString, TListaObjetos& Item,
                                            const TMapaEntidade& classe);

    // ---- Message packets -------------------------------------------------
    // objStocks (a new object when null) gains the member psParametro with
    // psConteudo: ftString and ftDateTime as a string of its text, ftInteger
    // and ftFloat as a number, other types as a string; its JSON text.
    static std::string MontaConteudoJson(const std::string& psParametro, const plat::FieldValue& psConteudo,
                                         plat::Json* objStocks, plat::FieldType pTipo);
    // String members in order 1 to 5, each pair with an empty name left out.
    static std::string MontaConteudoJsonParametros(
        const std::string& psParametro1, const std::string& psConteudo1, const std::string& psParametro2 = "",
        const std::string& psConteudo2 = "", const std::string& psParametro3 = "", const std::string& psConteudo3 = "",
        const std::string& psParametro4 = "", const std::string& psConteudo4 = "", const std::string& psParametro5 = "",
        const std::string& psConteudo5 = "");
    // {"SERVIDOR_MENSAGEM": psMensagem[, "SERVIDOR_DADOS": ...]}, the message
    // escaped; psPadrao when psMensagem is empty.
    static std::string MensagemRetorno(const std::string& psMensagem, const std::string& psPadrao = "",
                                       const std::string& psServidorDados = "");
    // {"SERVIDOR_AVISO": ...} likewise; without a message psServidorDados or
    // psPadrao.
    static std::string AvisoRetorno(const std::string& psMensagem, const std::string& psPadrao = "",
                                    const std::string& psServidorDados = "");
    // Judges an answer (false for a "SERVIDOR_MENSAGEM" other than "TRUE")
    // and loads its data into pObjeto when given.
    static bool RetornoOk(const std::string& psParametro, TGenericEntity* pObjeto = nullptr);

    // Backslash escapes for \b \t \n \f \r, "/" and "\"; with
    // pbEscaparNaoImprimiveis a character outside 32..126 as \uXXXX (UTF-8
    // read as code points). The double quote is left as it is.
    static std::string EscaparStringJson(const std::string& psTexto, bool pbEscaparNaoImprimiveis);
};
