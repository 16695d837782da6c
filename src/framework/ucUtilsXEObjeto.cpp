// Entities to datasets and JSON, and back.
#include "framework/ucJsonMarshal.h"
#include "framework/ucUtilsXE.h"
#include "platform/TextCodec.h"

// Carries entities to and from in-memory datasets and JSON text, keeping no state between calls.
// Toward a dataset, the entity's property map drives the work: it shapes the columns, then the
// property type picks the setter. Toward JSON, the entity writes itself and the list form gathers
// the results. Back from JSON, a single entity's text is parsed completely before property values
// are written, while XML goes through a temporary dataset.
void UtilsXE::ObjetoToCds(plat::MemDataset& CdsTemp, const TGenericEntity& pOpjeto, bool pbSomenteEstrutura,
                          bool pbEditar) {
    // Editing keeps the columns already there and writes over the current record, so the dataset
    // must be shaped and positioned beforehand. With both flags true, nothing is changed.
    if (!pbEditar) TGenericEntity::CriarEstruturaCds(CdsTemp, pOpjeto.Mapa());
    if (pbSomenteEstrutura) return;
    if (pbEditar)
        CdsTemp.Edit();
    else
        CdsTemp.Append();
    for (const TPropriedade& p : pOpjeto.Mapa().Propriedades) {
        // Columns are looked up by the upper-cased property name. A property without a column is
        // skipped, so a dataset with fewer columns takes only what it can hold.
        plat::MemField* f = CdsTemp.FindField(plat::UpperCase(p.Nome));
        if (!f) continue;
        const TValor v = p.Ler(pOpjeto);
        switch (p.Tipo) {
            case TTipoPropriedade::DateTime:
            case TTipoPropriedade::Date:
            case TTipoPropriedade::Time:
                f->SetAsDateTime(v.AsFloat());
                break;
            case TTipoPropriedade::Boolean:
                f->SetAsBoolean(v.AsBoolean());
                break;
            case TTipoPropriedade::Integer:
            case TTipoPropriedade::Int64:
                // Both integer kinds take the 64-bit path, so a large Int64 is not narrowed here.
                f->SetAsLargeInt(v.AsInt64());
                break;
            case TTipoPropriedade::Float:
                f->SetAsFloat(v.AsFloat());
                break;
            case TTipoPropriedade::String:
                f->SetAsString(v.AsString());
                break;
            case TTipoPropriedade::Bytes:
                f->SetAsString(std::string(v.AsBytes().begin(), v.AsBytes().end()));
                break;
        }
    }
    if (CdsTemp.State() == plat::DataSetState::dsEdit || CdsTemp.State() == plat::DataSetState::dsInsert)
        CdsTemp.Post();
}

void UtilsXE::ObjetoToCds(plat::MemDataset& CdsTemp, const TMapaEntidade& pClasse) {
    TGenericEntity::CriarEstruturaCds(CdsTemp, pClasse);
}

void UtilsXE::CdsToObjeto(const plat::MemDataset& CdsTemp, TGenericEntity& pOpjeto, bool pObrigatorioTodos) {
    pOpjeto.CarregarDoCds(CdsTemp, pObrigatorioTodos);
}

void UtilsXE::CdsXmlToObjeto(TGenericEntity& pOpjeto, const std::string& psParametro) {
    plat::MemDataset ds;
    ds.SetXMLData(psParametro);
    CdsToObjeto(ds, pOpjeto, true);
}

std::string UtilsXE::ObjetoToJson(const TGenericEntity& pOpjeto, bool pbRetornoPadrao) {
    return pOpjeto.StringJson(pbRetornoPadrao);
}

// Null entries are left out, so the array can be shorter than the input. An empty list still gives
// an array, and pbRetornoPadrao wraps only the list as a whole under OBJ.
std::string UtilsXE::ListaObjetoToJson(const std::vector<const TGenericEntity*>& pListaOpjeto, bool pbRetornoPadrao) {
    plat::Json lista = plat::Json::array();
    for (const TGenericEntity* o : pListaOpjeto)
        if (o) lista.push_back(o->StringJson(false));
    const std::string texto = plat::WriteJson(lista);
    return pbRetornoPadrao ? "{\"OBJ\":" + texto + "}" : texto;
}

TGenericEntity& UtilsXE::JsonToObjeto(TGenericEntity& pOpjeto, const std::string& psParametro,
                                      const std::string& psProperty) {
    const std::string texto = getStringJson(psParametro, psProperty, false, false, false, false);
    plat::Json objeto;
    try {
        // The text is tried as extracted first, and escaped only if that throws. A second failure
        // reaches the caller, with pOpjeto still untouched because it is filled after parsing.
        objeto = JsonToJSONObject(texto, psProperty);
    } catch (const std::exception&) {
        objeto = JsonToJSONObject(EscaparStringJson(texto, false), psProperty);
    }
    TJson::JsonToObject(pOpjeto, objeto);
    return pOpjeto;
}

UtilsXE::TListaObjetos UtilsXE::JsonListObjeto(const std::string& jsonString, const TMapaEntidade& classe) {
    TListaObjetos lista;
    const auto doc = plat::ParseJson(jsonString);
    // Unparsable text and a top level other than an array both give an empty list, which the
    // caller cannot tell from an empty array.
    if (!doc || !doc->is_array()) return lista;
    for (const auto& elemento : *doc) lista.push_back(TJSONUnMarshal::CreateObject(classe, elemento));
    return lista;
}

UtilsXE::TListaObjetos UtilsXE::JsonListObjetoDefinido(const std::string& jsonString, const TGenericEntity& objRef) {
    TListaObjetos lista;
    const auto doc = plat::ParseJson(jsonString);
    if (!doc || !doc->is_array()) return lista;
    for (const auto& elemento : *doc) {
        // objRef only supplies the map that creates the new entity; its own values are not read
        // here.
        auto novo = objRef.Mapa().Criar();
        // The element is turned back into text so that it gets the same extraction and escaped
        // retry as a single entity. An exception here abandons the entries already built.
        JsonToObjeto(*novo, plat::WriteJson(elemento), "OBJ");
        lista.push_back(std::move(novo));
    }
    return lista;
}

UtilsXE::TListaObjetos& UtilsXE::JsonToListaObjeto(const std::string&, TListaObjetos& Item, const TMapaEntidade&) {
    return Item;
}
