#pragma once
// Entities and their mapping to tables, declared once, next to the fields.
//
// An entity derives from TEntidade<itself> (which derives from TGenericEntity)
// and has a static Mapeamento() that names its class, its class attributes
// and, property by property in declaration order, the property's name, its
// member (or getter and setter) and its attributes in declaration order.
// Names are lower-cased as they are stored. ForeingKey, ReadOnly and Truncar
// act only on a FieldName declared after them, as the walk over a property's
// attributes sets them as flags for the FieldName that follows.
//
//   // ucFipe.h
//   class TFipe : public TEntidade<TFipe> {
//   public:
//       int fip_cd_fipe = 0;
//       std::string fip_ds_placa, fip_js_dados;
//       TDateTime fip_ts_consulta;                  // TDate and TTime likewise
//       int fip_cd_marca = 0;
//
//       static TMapaEntidade Mapeamento() {
//           return TMapa<TFipe>("TFipe", TableName("FIPE"), KeyField("fip_cd_fipe"),
//                               GeneratedQry("select nextval('fipe_fip_cd_fipe_seq' ) "))
//               .Prop("fip_cd_fipe", &TFipe::fip_cd_fipe, FieldName("fip_cd_fipe"))
//               .Prop("fip_ds_placa", &TFipe::fip_ds_placa, FieldName("fip_ds_placa"))
//               .Prop("fip_js_dados", &TFipe::fip_js_dados, FieldName("fip_js_dados"))
//               .Prop("fip_ts_consulta", &TFipe::fip_ts_consulta, FieldName("fip_ts_consulta"))
//               .Prop("fip_cd_marca", &TFipe::fip_cd_marca, ForeingKey(), FieldName("fip_cd_marca"));
//       }
//   };
//
// A property whose setter has side effects that must run on load is declared
// with its pair: .Prop("ven_vl_total", &TVenda::getTotal, &TVenda::setTotal, FieldName("total")).
// The class is registered under "uc" + its name without the T + "." + its
// name ("ucFipe.TFipe") as soon as any code of the program constructs it
// (its data-access object does), which is what class-notation SQL looks up.
//
// Property types: int (Integer), int64_t, std::string, double (floats and
// currency), bool, TDateTime, TDate, TTime, std::vector<uint8_t> (bytes).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "framework/ucAtribEntity.h"
#include "platform/DateTime.h"
#include "platform/Json.h"

namespace plat {
class Form;
class MemDataset;
}  // namespace plat

enum class TTipoPropriedade { Integer, Int64, String, Float, Boolean, DateTime, Date, Time, Bytes };

// Date, time and date-time properties: a TDateTime value (days since
// 1899-12-30) whose declared type the SQL literals and JSON tell apart.
template <TTipoPropriedade K>
struct TDataTipada {
    plat::TDateTime Value = 0;
    constexpr TDataTipada() = default;
    constexpr TDataTipada(plat::TDateTime v) : Value(v) {}  // NOLINT: converts like the value it holds
    constexpr operator plat::TDateTime() const { return Value; }
};
using TDateTime = TDataTipada<TTipoPropriedade::DateTime>;
using TDate = TDataTipada<TTipoPropriedade::Date>;
using TTime = TDataTipada<TTipoPropriedade::Time>;
using TBytes = std::vector<std::uint8_t>;

// A property value with its declared type. Assigning it to a property of
// another type follows the platform's casts: integers widen to 64 bits and to
// floats and dates, dates and floats interchange; anything else (a text into
// a number, a number into a text) throws EInvalidCast.
class TValor {
public:
    TValor() : tipo_(TTipoPropriedade::String), dado_(std::string()) {}
    TValor(int v) : tipo_(TTipoPropriedade::Integer), dado_(static_cast<std::int64_t>(v)) {}
    TValor(std::int64_t v) : tipo_(TTipoPropriedade::Int64), dado_(v) {}
    TValor(std::string v) : tipo_(TTipoPropriedade::String), dado_(std::move(v)) {}
    TValor(const char* v) : TValor(std::string(v)) {}
    TValor(double v) : tipo_(TTipoPropriedade::Float), dado_(v) {}
    TValor(bool v) : tipo_(TTipoPropriedade::Boolean), dado_(v) {}
    template <TTipoPropriedade K>
    TValor(TDataTipada<K> v) : tipo_(K), dado_(v.Value) {}
    TValor(TBytes v) : tipo_(TTipoPropriedade::Bytes), dado_(std::move(v)) {}

    TTipoPropriedade Tipo() const { return tipo_; }
    // Only an empty byte array is empty: texts, numbers, dates and Booleans never are.
    bool IsEmpty() const;

    // Casts as described above; throw EInvalidCast.
    int AsInteger() const;
    std::int64_t AsInt64() const;
    std::string AsString() const;
    double AsFloat() const;  // also dates
    bool AsBoolean() const;
    const TBytes& AsBytes() const;
    template <class M>
    M As() const;

    // The value as text: numbers in the general form, Booleans "True"/"False",
    // dates "dd/mm/yyyy", times "hh:nn:ss", date-times both (time left out at
    // midnight).
    std::string ToString() const;

private:
    TTipoPropriedade tipo_;
    std::variant<std::int64_t, std::string, double, bool, TBytes> dado_;
};

class TGenericEntity;

struct TPropriedade {
    std::string Nome;  // as declared
    TTipoPropriedade Tipo;
    std::vector<TAtributoPropriedade> Atributos;  // in declaration order
    std::function<TValor(const TGenericEntity&)> Ler;
    std::function<void(TGenericEntity&, const TValor&)> Gravar;  // casts; throws EInvalidCast
};

// A FieldName met by the walk over a property's attributes, with the flags set
// before it on the same property.
struct TColuna {
    std::string Nome;
    std::size_t Propriedade;  // index into TMapaEntidade::Propriedades
    bool ForeignKey = false;
    bool ReadOnly = false;
    int Casas = 0;
};

class TMapaEntidade {
public:
    std::string NomeClasse;       // "TFipe"
    std::string NomeQualificado;  // "ucFipe.TFipe"
    std::vector<TAtributoClasse> AtributosClasse;
    std::vector<TPropriedade> Propriedades;
    std::vector<TColuna> Colunas;  // every FieldName, in declaration order
    std::function<std::unique_ptr<TGenericEntity>()> Criar;

    // First of each kind; empty when there is none.
    std::string NomeTabela() const;
    std::string NomeChave() const;
    std::string GeneratedQuery() const;
    std::string NomeReferencia() const;
    bool IsKeyField(const std::string& coluna) const;
    // The property of that name, letter case ignored; null when none.
    const TPropriedade* Propriedade(const std::string& nome) const;
    const TPropriedade& PropriedadeDe(const TColuna& c) const { return Propriedades[c.Propriedade]; }
    // Fills Colunas from the properties' attributes, indexes the names and
    // lays out the insert plan.
    void Finalizar();

    // What every insert of the class computes but its values, kept from
    // Finalizar: the statement's head, and per column (as Colunas) its name
    // in upper case and whether it is the key.
    struct TPlanoInsercao {
        std::string Tabela;
        std::string Chave;
        std::vector<std::string> ColunasMaiusculas;
        std::vector<bool> EhChave;
    };
    const TPlanoInsercao& PlanoInsercao() const { return FPlanoInsercao; }

private:
    TPlanoInsercao FPlanoInsercao;
    // Lower-case name -> index into Propriedades, as Finalizar left them:
    // a packet of hundreds of names is loaded by look-ups, not scans.
    std::unordered_map<std::string, std::size_t> FPorNome;
};

class TGenericEntity {
public:
    virtual ~TGenericEntity() = default;
    virtual const TMapaEntidade& Mapa() const = 0;
    std::string ClassName() const { return Mapa().NomeClasse; }

    // Every property gets the empty value of its type.
    void Clear();
    // Text of the first property carrying ReferenceField, else KeyField; else "".
    std::string GetValueReferenceFieldTable() const;

    TValor GetPropValue(const std::string& nome) const;  // throws when there is no such property
    void SetPropValue(const std::string& nome, const TValor& valor);

    // ---- Loading the maker's packets (TEntidade<T>::create(pJson)) ----
    // What create(pJson) does once the object exists: an empty text loads
    // nothing; XML ("<?xml" first) goes to loadXMLData, any other text to
    // loadJSONString.
    void CarregarPacote(const std::string& pJson);
    // The current record of a client-dataset XML data packet into the
    // properties of the same names (CarregarDoCds, every field required); a
    // text that is not XML does nothing.
    void loadXMLData(const std::string& psParametro);
    // The dataset's current record into the properties of the same names
    // (case ignored; other fields skipped): a null field gives the property's
    // empty value, a text field into a date-time property is read by
    // plat::StrToDateTime. With pObrigatorioTodos a field that cannot be
    // written stops the load (EConvertError "Tipo não suportado - Campo:<field>
    // Conteudo:<text>" for a type not handled, else Exception "Erro ao
    // carregar XMLData. Não foi possivel carregar o objeto <class> Erro ao
    // preencher atributo "<field>".<CR>Valor: <text>"); without it, skipped.
    void CarregarDoCds(const plat::MemDataset& CdsTemp, bool pObrigatorioTodos);
    // Loads a "CAM"/"DAD" or "OBJ" packet into the properties whose names
    // match its names (case ignored); other names are skipped.
    // - Not JSON: Exception "O pacote JSON é inválido.  Classe: <class>";
    //   JSON that is not an object: EInvalidCast.
    // - "CAM" not an array of texts, "DAD" neither an array nor (one column)
    //   a single value, "OBJ" neither an object nor an array of objects: the
    //   same invalid-packet Exception, before anything is written. "CAM" and
    //   "DAD" of different lengths pair up to the shorter; with "CAM" present
    //   "OBJ" is ignored.
    // - "OBJ" with more than one element: Exception "Esse pacote Json precisa
    //   ser desmontado em uma lista de <class>".
    // - Neither "OBJ" nor "CAM": loaded in the standard form {"OBJ": text}.
    //   A text that already holds an opening of that form deeper in
    //   (TemAberturaPacotePadrao) is read by the marshal rules
    //   (CarregarJsonMarshal), after a round trip through the writer when it
    //   names "OBJ". One too deep to wrap: EConvertError "O texto não é um
    //   objeto JSON".
    // - A value that cannot be written stops the load with Exception "Erro ao
    //   carregar JSON Não foi possivel carregar o objeto <class> Erro ao
    //   preencher atributo "<property>".<CR>Valor: <value's text>"; what was
    //   written before stays.
    virtual void loadJSONString(const std::string& pjson);
    // One JSON value into a property, by the property's type. A JSON null
    // reads as the empty text.
    // - Boolean: true only for the literal true.
    // - Integer: a JSON number its value (a fraction or beyond 32 bits:
    //   EConvertError); otherwise the text by plat::StrToInt32.
    // - int64_t: the text by plat::StrToInt64.
    // - Text: a non-empty text is written; an empty one leaves the property.
    // - Float: a JSON number its value; otherwise the text with every "."
    //   removed, read with the process decimal separator, 0 when unreadable.
    // - Dates and times: "" or "0" the zero date; any other text by
    //   plat::StrToDateTime, StrToDate or StrToTime (EConvertError).
    // - Bytes: an object reference, as AsJsonObject treats them: nothing is
    //   loaded, whatever the value.
    void SetValueFromJson(const TPropriedade& p, const plat::Json& v);

    // ---- Writing the entity as JSON ----
    // One member per property, in declaration order, under the property's
    // name in upper case: date-times always ("dd/mm/yyyy hh:nn:ss", the zero
    // date as "30/12/1899 00:00:00"), dates unless zero, times, Booleans,
    // integers and 64-bit integers only above 0, texts only when not empty,
    // floats always; bytes are left out.
    plat::Json AsJsonObject() const;
    // The JSON text of AsJsonObject.
    std::string ToString() const;
    std::string ToJson() const { return ToString(); }
    // ToJson, or the marshal form's text when that fails; inside {"OBJ": ...}
    // with pbRetornoPadrao.
    std::string StringJson(bool pbRetornoPadrao) const;

    // ---- The marshal form (TJson of ucJsonMarshal.h) ----
    // Keys are the property names as declared; reading matches them ignoring
    // letter case and skips names the class does not have.
    //
    //   Integer, int64_t  number            Text      string
    //   Float             number            Boolean   true / false
    //   TDateTime, TDate, TTime   string in ISO 8601 with the local offset
    //   Bytes             array of numbers 0..255
    //
    // Reading takes for a number property a number or a text holding one,
    // for a date an ISO 8601 text (or a number of days), for bytes an array of
    // numbers; null leaves the property. Anything else throws EConvertError
    // naming the property; what was written before stays. Not an object:
    // EConvertError "JSON de <class> não é um objeto".
    plat::Json ParaJsonMarshal() const;
    void CarregarJsonMarshal(const plat::Json& json);

    // ---- Filling the entity from a window ----
    // getValueDaTela for every property, in declaration order.
    void CarregarConteudoDaTela(const plat::Form& pForm);
    // The property from the window's component "cmp_", "edt_", "fra_" or
    // "edt" + the property's name in upper case (the first found; none:
    // nothing), by the property's type and the component's class:
    // - Dates and times: a date edit's date; an edit's text by
    //   plat::StrToDateTime (EConvertError, an empty text included).
    // - Booleans: never filled.
    // - Integer and int64_t: a currency edit's value when whole (else
    //   EConvertError naming the property); a spin edit's value rounded; a
    //   radio group's edit value text or an edit's text as a number, 0 when
    //   not one.
    // - Text: an edit's or mask edit's text; a lookup combo box's edit value
    //   ("" when null); a currency edit without decimal places its value
    //   rounded, as text.
    // - Float: a currency edit's value; an edit's text with the process
    //   decimal separator, 0 when unreadable.
    // - Bytes: an object reference: never filled.
    // Any other class of component leaves the property as it is.
    void getValueDaTela(const TPropriedade& pProp, const plat::Form& pForm);

    // An empty dataset gets the class's fields, one per property name (case
    // ignored, first kept): dates ftDateTime, Booleans ftBoolean, integers
    // ftInteger, floats ftFloat, texts and bytes ftString of 250 (a text whose
    // name holds "_JS_": 5000). A dataset with fields is left as it is.
    static void CriarEstruturaCds(plat::MemDataset& ds, const TMapaEntidade& mapa);
    // CriarEstruturaCds, then the dataset's packet.
    static std::string EstruturaCdsXmlDe(const TMapaEntidade& classe, plat::MemDataset& pCds);

protected:
    // One property into a JSON object by the rules of AsJsonObject.
    void AddPropertyToJson(const TPropriedade& p, plat::Json& objeto) const;
};

// ---- The class registry --------------------------------------------------
class TRegistroClasses {
public:
    using FnMapa = const TMapaEntidade& (*)();
    static bool Registrar(FnMapa mapa);
    // By qualified name ("ucVenda.TVenda"), exact; null when unknown.
    static const TMapaEntidade* Localizar(const std::string& nomeQualificado);
    // A new instance of the class, or null when unknown.
    static std::unique_ptr<TGenericEntity> Criar(const std::string& nomeQualificado);
};

// ---- Declaring a mapping -------------------------------------------------
namespace entity_detail {
template <class M>
constexpr TTipoPropriedade TipoDe() {
    if constexpr (std::is_same_v<M, int>)
        return TTipoPropriedade::Integer;
    else if constexpr (std::is_same_v<M, std::int64_t>)
        return TTipoPropriedade::Int64;
    else if constexpr (std::is_same_v<M, std::string>)
        return TTipoPropriedade::String;
    else if constexpr (std::is_same_v<M, double>)
        return TTipoPropriedade::Float;
    else if constexpr (std::is_same_v<M, bool>)
        return TTipoPropriedade::Boolean;
    else if constexpr (std::is_same_v<M, TDateTime>)
        return TTipoPropriedade::DateTime;
    else if constexpr (std::is_same_v<M, TDate>)
        return TTipoPropriedade::Date;
    else if constexpr (std::is_same_v<M, TTime>)
        return TTipoPropriedade::Time;
    else if constexpr (std::is_same_v<M, TBytes>)
        return TTipoPropriedade::Bytes;
    else
        static_assert(sizeof(M) == 0, "property type has no mapping");
}
}  // namespace entity_detail

template <class M>
M TValor::As() const {
    constexpr TTipoPropriedade k = entity_detail::TipoDe<M>();
    if constexpr (k == TTipoPropriedade::Integer)
        return AsInteger();
    else if constexpr (k == TTipoPropriedade::Int64)
        return AsInt64();
    else if constexpr (k == TTipoPropriedade::String)
        return AsString();
    else if constexpr (k == TTipoPropriedade::Boolean)
        return AsBoolean();
    else if constexpr (k == TTipoPropriedade::Bytes)
        return AsBytes();
    else
        return M(AsFloat());
}

template <class T>
class TMapa {
public:
    template <class... A>
    explicit TMapa(const std::string& nomeClasse, A... atributosClasse) {
        mapa_.NomeClasse = nomeClasse;
        mapa_.NomeQualificado = "uc" + nomeClasse.substr(nomeClasse.empty() ? 0 : 1) + "." + nomeClasse;
        (mapa_.AtributosClasse.push_back(TAtributoClasse(atributosClasse)), ...);
        mapa_.Criar = [] { return std::unique_ptr<TGenericEntity>(new T()); };
    }

    // A data member.
    template <class M, class... A>
    requires(!std::is_function_v<M>) TMapa& Prop(const std::string& nome, M T::*membro, A... atributos) {
        TPropriedade p{nome, entity_detail::TipoDe<M>(), {TAtributoPropriedade(atributos)...}, {}, {}};
        p.Ler = [membro](const TGenericEntity& e) { return TValor(static_cast<const T&>(e).*membro); };
        p.Gravar = [membro](TGenericEntity& e, const TValor& v) { static_cast<T&>(e).*membro = v.As<M>(); };
        mapa_.Propriedades.push_back(std::move(p));
        return *this;
    }

    // A getter and setter pair; the setter runs whenever the property is written.
    template <class G, class S, class... A>
    TMapa& Prop(const std::string& nome, G (T::*get)() const, void (T::*set)(S), A... atributos) {
        using M = std::remove_cvref_t<G>;
        static_assert(std::is_same_v<M, std::remove_cvref_t<S>>, "getter and setter must share a type");
        TPropriedade p{nome, entity_detail::TipoDe<M>(), {TAtributoPropriedade(atributos)...}, {}, {}};
        p.Ler = [get](const TGenericEntity& e) { return TValor((static_cast<const T&>(e).*get)()); };
        p.Gravar = [set](TGenericEntity& e, const TValor& v) { (static_cast<T&>(e).*set)(v.As<M>()); };
        mapa_.Propriedades.push_back(std::move(p));
        return *this;
    }

    operator TMapaEntidade() {
        mapa_.Finalizar();
        return mapa_;
    }

private:
    TMapaEntidade mapa_;
};

// The mapping of T, built once.
template <class T>
const TMapaEntidade& MapaDe() {
    static const TMapaEntidade mapa = T::Mapeamento();
    return mapa;
}

// Base of every entity class: gives it its mapping and registers the class.
template <class T>
class TEntidade : public TGenericEntity {
public:
    TEntidade() { (void)FRegistrada; }
    const TMapaEntidade& Mapa() const override { return MapaDe<T>(); }
    static std::unique_ptr<T> create() { return std::make_unique<T>(); }
    // A new object loaded from a packet (TGenericEntity::CarregarPacote).
    static std::unique_ptr<T> create(const std::string& pJson) {
        auto e = std::make_unique<T>();
        e->CarregarPacote(pJson);
        return e;
    }
    // pCds gets the class's structure (CriarEstruturaCds); its packet.
    static std::string EstruturaCdsXml(plat::MemDataset& pCds) { return EstruturaCdsXmlDe(MapaDe<T>(), pCds); }

private:
    static inline const bool FRegistrada = TRegistroClasses::Registrar(&MapaDe<T>);
};
