// Entities and client datasets: a record into the properties, a class's structure into a dataset.
#include "framework/ucEntity.h"
#include "framework/ucGlobal.h"
#include "framework/ucUtilsDS.h"
#include "platform/DateConvert.h"
#include "platform/Exceptions.h"
#include "platform/FieldType.h"
#include "platform/MemDataset.h"
#include "platform/TextCodec.h"

using plat::FieldType;

namespace {

// The field list entry of a property: "NAME,ftType[,size]".
std::string Definicao(const TPropriedade& p) {
    // The name is upper-cased before the "_JS_" test, so the declared case does not matter: a
    // String property dados_js_x gives "DADOS_JS_X,ftString,5000", while nome gives
    // "NOME,ftString,250".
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
        // Bytes has no field type of its own here and leaves the switch for the 250-character text
        // entry at the end.
        case TTipoPropriedade::Bytes:
            break;
    }
    return nome + ",ftString,250";
}

// The empty value is built in the property's own type, so a null field can go through the same
// Gravar call as a filled one. String leaves the switch and gets the empty text below.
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

// Works only on a dataset without fields; one that already has some is left as it is. Fields
// follow the order of the property map.
void TGenericEntity::CriarEstruturaCds(plat::MemDataset& ds, const TMapaEntidade& mapa) {
    if (ds.FieldCount() != 0) return;
    std::string lista;
    std::vector<std::string> vistos;
    for (const TPropriedade& p : mapa.Propriedades) {
        const std::string nome = plat::UpperCase(p.Nome);
        // Definitions can exist before any field does, so names already defined are skipped as
        // well as empty ones.
        if (nome.empty() || ds.FieldDefs().IndexOf(nome) >= 0) continue;
        bool repetido = false;
        // Names are compared in upper case, so Codigo and CODIGO make one field, and the first
        // property met decides its type.
        for (const auto& v : vistos) repetido = repetido || v == nome;
        if (repetido) continue;
        vistos.push_back(nome);
        lista += Definicao(p) + ";";
    }
    // Each entry was added with a closing ";", so the last one is cut:
    // "ID,ftInteger;NOME,ftString,250". The test is needed because pop_back on an empty string is
    // undefined.
    if (!lista.empty()) lista.pop_back();
    UtilsDS::Campo_AdicionaLista(lista, ds);
}

// Text that is not XML is ignored without an error and the entity keeps its values. Passing true
// makes the first field that cannot be loaded raise an exception.
void TGenericEntity::loadXMLData(const std::string& psParametro) {
    if (!IsXml(psParametro)) return;
    plat::MemDataset cds;
    cds.SetXMLData(psParametro);
    CarregarDoCds(cds, true);
}

// The dataset's fields drive the loop: a field without a matching property is skipped, and a
// property without a field keeps its value. Writes happen field by field, so an exception leaves
// the earlier ones in place.
void TGenericEntity::CarregarDoCds(const plat::MemDataset& CdsTemp, bool pObrigatorioTodos) {
    for (int i = 0; i < CdsTemp.FieldCount(); ++i) {
        const plat::MemField& f = CdsTemp.Fields(i);
        const TPropriedade* p = Mapa().Propriedade(f.FieldName());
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
                // Only an Integer property takes the 32-bit reading; an integer field for any
                // other property type is read as a large integer.
                v = p->Tipo == TTipoPropriedade::Integer ? TValor(f.AsInteger()) : TValor(f.AsLargeInt());
            } else if (plat::IsDateTimeFieldType(t)) {
                v = TValor(TDateTime(f.AsDateTime()));
            } else if (plat::IsFloatFieldType(t)) {
                v = TValor(f.AsFloat());
            } else if (t == FieldType::ftBoolean) {
                v = TValor(f.AsBoolean());
            } else if (plat::IsBytesFieldType(t) && p->Tipo == TTipoPropriedade::Bytes) {
                // The text is used as a plain run of bytes and copied one by one. A bytes field
                // whose property is not Bytes goes to the last branch instead.
                const std::string bytes = f.AsString();
                v = TValor(TBytes(bytes.begin(), bytes.end()));
            } else {
                // Not an error yet: the text is still offered to the property, and the flag only
                // chooses the message if that write throws.
                naoTratado = true;
                v = TValor(f.AsString());
            }
            p->Gravar(*this, v);
        } catch (const std::exception&) {
            // With false, loading is lenient: the field that failed is dropped and the loop goes
            // on with the next one.
            if (!pObrigatorioTodos) continue;
            if (naoTratado)
                throw plat::EConvertError("Tipo não suportado - Campo:" + f.FieldName() + " Conteudo:" + f.AsString());
            throw plat::Exception("Erro ao carregar XMLData. Não foi possivel carregar o objeto " + ClassName() +
                                  " Erro ao preencher atributo \"" + f.FieldName() + "\".\r" +
                                  "Valor: " + f.AsString());
        }
    }
}

// A dataset that already has fields keeps them, so the XML then describes those rather than the
// class.
std::string TGenericEntity::EstruturaCdsXmlDe(const TMapaEntidade& classe, plat::MemDataset& pCds) {
    CriarEstruturaCds(pCds, classe);
    return pCds.XMLData();
}
