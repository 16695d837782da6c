// Entities to datasets and JSON, and back.
#include "framework/ucJsonMarshal.h"
#include "framework/ucUtilsDS.h"
#include "framework/ucUtilsXE.h"
#include "platform/DateConvert.h"
#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

using plat::FieldType;

namespace {

// The field list entry of a property: "NAME,ftType[,size]".
std::string Definicao(const TPropriedade& p) {
    const std::string nome = plat::UpperCase(p.Nome);
    switch (p.Tipo) {
        case TTipoPropriedade::DateTime:
        case TTipoPropriedade::Date:
        case TTipoPropriedade::Time:
            return nome + ",ftDateTime";
        case TTipoPropriedade::Boolean:
            return nome + ",ftBoolean";
        case TTipoPropriedade::Integer:
        case TTipoPropriedade::Int64:
            return nome + ",ftInteger";
        case TTipoPropriedade::String:
            return nome + (nome.find("_JS_") != std::string::npos ? ",ftString,5000" : ",ftString,250");
        case TTipoPropriedade::Float:
            return nome + ",ftFloat";
        case TTipoPropriedade::Bytes:
            break;
    }
    return nome + ",ftString,250";
}

void CriarEstrutura(plat::MemDataset& ds, const TMapaEntidade& mapa) {
    std::string lista;
    std::vector<std::string> vistos;
    for (const TPropriedade& p : mapa.Propriedades) {
        const std::string nome = plat::UpperCase(p.Nome);
        if (nome.empty() || ds.FieldDefs().IndexOf(nome) >= 0) continue;
        bool repetido = false;
        for (const auto& v : vistos) repetido = repetido || v == nome;
        if (repetido) continue;
        vistos.push_back(nome);
        lista += Definicao(p) + ";";
    }
    if (!lista.empty()) lista.pop_back();
    UtilsDS::Campo_AdicionaLista(lista, ds);
}

TValor ValorVazio(TTipoPropriedade tipo) {
    switch (tipo) {
        case TTipoPropriedade::Integer:
            return TValor(0);
        case TTipoPropriedade::Int64:
            return TValor(std::int64_t{0});
        case TTipoPropriedade::Float:
            return TValor(0.0);
        case TTipoPropriedade::Boolean:
            return TValor(false);
        case TTipoPropriedade::DateTime:
        case TTipoPropriedade::Date:
        case TTipoPropriedade::Time:
            return TValor(TDateTime(0));
        case TTipoPropriedade::Bytes:
            return TValor(TBytes{});
        case TTipoPropriedade::String:
            break;
    }
    return TValor(std::string());
}

bool IsTextoLivre(FieldType t) {
    return t == FieldType::ftString || t == FieldType::ftWideString || t == FieldType::ftMemo ||
           t == FieldType::ftWideMemo;
}

}  // namespace

void UtilsXE::ObjetoToCds(plat::MemDataset& CdsTemp, const TGenericEntity& pOpjeto, bool pbSomenteEstrutura,
                          bool pbEditar) {
    if (!pbEditar && CdsTemp.FieldCount() == 0) CriarEstrutura(CdsTemp, pOpjeto.Mapa());
    if (pbSomenteEstrutura) return;
    if (pbEditar)
        CdsTemp.Edit();
    else
        CdsTemp.Append();
    for (const TPropriedade& p : pOpjeto.Mapa().Propriedades) {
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
    if (CdsTemp.FieldCount() == 0) CriarEstrutura(CdsTemp, pClasse);
}

void UtilsXE::CdsToObjeto(const plat::MemDataset& CdsTemp, TGenericEntity& pOpjeto, bool pObrigatorioTodos) {
    for (int i = 0; i < CdsTemp.FieldCount(); ++i) {
        const plat::MemField& f = CdsTemp.Fields(i);
        const TPropriedade* p = pOpjeto.Mapa().Propriedade(f.FieldName());
        if (!p) continue;
        const FieldType t = f.DataType();
        bool naoTratado = false;
        try {
            TValor v;
            if (f.IsNull()) {
                // No value: the property's empty one.
                v = ValorVazio(p->Tipo);
            } else if (IsTextoLivre(t)) {
                // Two statements, not one conditional: GCC 12 at -O3 takes the
                // temporary of the other branch for a freed one.
                if (p->Tipo == TTipoPropriedade::DateTime)
                    v = TValor(TDateTime(plat::StrToDateTime(f.AsString())));
                else
                    v = TValor(f.AsString());
            } else if (plat::IsIntegerFieldType(t)) {
                v = p->Tipo == TTipoPropriedade::Integer ? TValor(f.AsInteger()) : TValor(f.AsLargeInt());
            } else if (plat::IsDateTimeFieldType(t)) {
                v = TValor(TDateTime(f.AsDateTime()));
            } else if (plat::IsFloatFieldType(t)) {
                v = TValor(f.AsFloat());
            } else if (t == FieldType::ftBoolean) {
                v = TValor(f.AsBoolean());
            } else if (plat::IsBytesFieldType(t) && p->Tipo == TTipoPropriedade::Bytes) {
                const std::string bytes = f.AsString();
                v = TValor(TBytes(bytes.begin(), bytes.end()));
            } else {
                naoTratado = true;
                v = TValor(f.AsString());
            }
            p->Gravar(pOpjeto, v);
        } catch (const std::exception&) {
            if (!pObrigatorioTodos) continue;
            if (naoTratado)
                throw plat::EConvertError("Tipo não suportado - Campo:" + f.FieldName() + " Conteudo:" + f.AsString());
            throw plat::Exception("Erro ao carregar XMLData. Não foi possivel carregar o objeto " +
                                  pOpjeto.ClassName() + " Erro ao preencher atributo \"" + f.FieldName() + "\".\r" +
                                  "Valor: " + f.AsString());
        }
    }
}

void UtilsXE::CdsXmlToObjeto(TGenericEntity& pOpjeto, const std::string& psParametro) {
    plat::MemDataset ds;
    ds.SetXMLData(psParametro);
    CdsToObjeto(ds, pOpjeto, true);
}

namespace {

std::string TextoDoObjeto(const TGenericEntity& o) {
    try {
        return o.ToJson();
    } catch (const std::exception&) {
        return TJson::ObjectToJsonString(o);
    }
}

}  // namespace

std::string UtilsXE::ObjetoToJson(const TGenericEntity& pOpjeto, bool pbRetornoPadrao) {
    const std::string texto = TextoDoObjeto(pOpjeto);
    return pbRetornoPadrao ? "{\"OBJ\":" + texto + "}" : texto;
}

std::string UtilsXE::ListaObjetoToJson(const std::vector<const TGenericEntity*>& pListaOpjeto, bool pbRetornoPadrao) {
    plat::Json lista = plat::Json::array();
    for (const TGenericEntity* o : pListaOpjeto)
        if (o) lista.push_back(TextoDoObjeto(*o));
    const std::string texto = plat::WriteJson(lista);
    return pbRetornoPadrao ? "{\"OBJ\":" + texto + "}" : texto;
}

TGenericEntity& UtilsXE::JsonToObjeto(TGenericEntity& pOpjeto, const std::string& psParametro,
                                      const std::string& psProperty) {
    const std::string texto = getStringJson(psParametro, psProperty, false, false, false, false);
    plat::Json objeto;
    try {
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
    if (!doc || !doc->is_array()) return lista;
    for (const auto& elemento : *doc) lista.push_back(TJSONUnMarshal::CreateObject(classe, elemento));
    return lista;
}

UtilsXE::TListaObjetos UtilsXE::JsonListObjetoDefinido(const std::string& jsonString, const TGenericEntity& objRef) {
    TListaObjetos lista;
    const auto doc = plat::ParseJson(jsonString);
    if (!doc || !doc->is_array()) return lista;
    for (const auto& elemento : *doc) {
        auto novo = objRef.Mapa().Criar();
        JsonToObjeto(*novo, plat::WriteJson(elemento), "OBJ");
        lista.push_back(std::move(novo));
    }
    return lista;
}

UtilsXE::TListaObjetos& UtilsXE::JsonToListaObjeto(const std::string&, TListaObjetos& Item, const TMapaEntidade&) {
    return Item;
}
