/*
 * Implements the typed property value, the look-ups over an entity's mapping, and the registry of
 * entity classes. Finalizar closes a mapping by deriving its column list, name index and insert
 * plan, so a later change to the properties or attributes needs another call. Clear, GetPropValue
 * and SetPropValue reach an object's fields through the mapping's Ler and Gravar functions, with
 * TValor carrying the value and refusing unsupported casts. The registry keeps, by qualified name,
 * functions that return mappings, and Criar makes new objects through them.
 */
#include "framework/ucEntity.h"

#include <cmath>
#include <map>
#include <mutex>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace {

const char* kInvalidCast = "Invalid class typecast";

bool IsDateKind(TTipoPropriedade t) {
    return t == TTipoPropriedade::DateTime || t == TTipoPropriedade::Date || t == TTipoPropriedade::Time;
}

// Returns the first attribute of kind A in declaration order, or null. The pointer leads into the
// vector, so it is valid only while that vector is unchanged.
template <class A, class V>
const A* Primeiro(const std::vector<V>& atributos) {
    for (const auto& a : atributos)
        if (auto p = std::get_if<A>(&a)) return p;
    return nullptr;
}

}  // namespace

// ---- TValor ------------------------------------------------------------------

bool TValor::IsEmpty() const { return tipo_ == TTipoPropriedade::Bytes && std::get<TBytes>(dado_).empty(); }

std::int64_t TValor::AsInt64() const {
    // Both integer kinds are held as 64 bits, so one get serves them. A float is refused, not
    // truncated.
    if (tipo_ == TTipoPropriedade::Integer || tipo_ == TTipoPropriedade::Int64) return std::get<std::int64_t>(dado_);
    throw plat::EInvalidCast(kInvalidCast);
}

int TValor::AsInteger() const {
    std::int64_t v = AsInt64();
    // Checked before narrowing: 3000000000 throws instead of wrapping to a negative number.
    if (v < INT32_MIN || v > INT32_MAX) throw plat::EInvalidCast(kInvalidCast);
    return static_cast<int>(v);
}

std::string TValor::AsString() const {
    if (tipo_ == TTipoPropriedade::String) return std::get<std::string>(dado_);
    throw plat::EInvalidCast(kInvalidCast);
}

double TValor::AsFloat() const {
    // The three date kinds are held as a double number of days, so they read like a float.
    if (tipo_ == TTipoPropriedade::Float || IsDateKind(tipo_)) return std::get<double>(dado_);
    if (tipo_ == TTipoPropriedade::Integer || tipo_ == TTipoPropriedade::Int64)
        return static_cast<double>(std::get<std::int64_t>(dado_));
    throw plat::EInvalidCast(kInvalidCast);
}

bool TValor::AsBoolean() const {
    if (tipo_ == TTipoPropriedade::Boolean) return std::get<bool>(dado_);
    throw plat::EInvalidCast(kInvalidCast);
}

const TBytes& TValor::AsBytes() const {
    if (tipo_ == TTipoPropriedade::Bytes) return std::get<TBytes>(dado_);
    throw plat::EInvalidCast(kInvalidCast);
}

std::string TValor::ToString() const {
    switch (tipo_) {
        case TTipoPropriedade::Integer:
        case TTipoPropriedade::Int64:
            return std::to_string(std::get<std::int64_t>(dado_));
        case TTipoPropriedade::String:
            return std::get<std::string>(dado_);
        case TTipoPropriedade::Float:
            return plat::FloatToStr(std::get<double>(dado_));
        case TTipoPropriedade::Boolean:
            return std::get<bool>(dado_) ? "True" : "False";
        case TTipoPropriedade::Date:
            return plat::FormatDateTime("dd/mm/yyyy", std::get<double>(dado_));
        case TTipoPropriedade::Time:
            return plat::FormatDateTime("hh:nn:ss", std::get<double>(dado_));
        case TTipoPropriedade::DateTime: {
            double v = std::get<double>(dado_);
            // A value without a fraction is midnight and shows the date alone: 45000.0 has no time
            // part, while 45000.5 also shows 12:00:00.
            return plat::FormatDateTime(v == std::trunc(v) ? "dd/mm/yyyy" : "dd/mm/yyyy hh:nn:ss", v);
        }
        case TTipoPropriedade::Bytes: {
            const TBytes& b = std::get<TBytes>(dado_);
            return std::string(b.begin(), b.end());
        }
    }
    return "";
}

// ---- TMapaEntidade -----------------------------------------------------------

std::string TMapaEntidade::NomeTabela() const {
    auto a = Primeiro<TableName>(AtributosClasse);
    return a ? a->Name : "";
}
std::string TMapaEntidade::NomeChave() const {
    auto a = Primeiro<KeyField>(AtributosClasse);
    return a ? a->Name : "";
}
std::string TMapaEntidade::GeneratedQuery() const {
    auto a = Primeiro<GeneratedQry>(AtributosClasse);
    return a ? a->Name : "";
}
std::string TMapaEntidade::NomeReferencia() const {
    auto a = Primeiro<ReferenceField>(AtributosClasse);
    return a ? a->Name : "";
}

// Looks at every key column, where NomeChave gives only the first. The argument must be in lower
// case, as the stored names are.
bool TMapaEntidade::IsKeyField(const std::string& coluna) const {
    for (const auto& a : AtributosClasse)
        if (auto k = std::get_if<KeyField>(&a); k && k->Name == coluna) return true;
    return false;
}

const TPropriedade* TMapaEntidade::Propriedade(const std::string& nome) const {
    const std::string procurado = plat::LowerCase(nome);
    // Equal sizes mean that the index covers every property. It is empty before Finalizar runs and
    // when two names collide, and then the scan below answers.
    if (FPorNome.size() == Propriedades.size()) {
        auto it = FPorNome.find(procurado);
        return it == FPorNome.end() ? nullptr : &Propriedades[it->second];
    }
    for (const auto& p : Propriedades)
        if (plat::LowerCase(p.Nome) == procurado) return &p;
    return nullptr;
}

void TMapaEntidade::Finalizar() {
    // The first of two names equal but for case wins, as the scan would have it.
    FPorNome.clear();
    for (std::size_t i = 0; i < Propriedades.size(); ++i) FPorNome.emplace(plat::LowerCase(Propriedades[i].Nome), i);
    if (FPorNome.size() != Propriedades.size()) FPorNome.clear();  // scan instead
    Colunas.clear();
    for (std::size_t i = 0; i < Propriedades.size(); ++i) {
        // Flags build up along one property's attributes: ForeingKey, FieldName("a"), ReadOnly,
        // FieldName("b") makes "a" a foreign key only, and "b" both foreign key and read-only.
        TColuna flags;  // reset for each property
        for (const auto& a : Propriedades[i].Atributos) {
            if (std::holds_alternative<ForeingKey>(a))
                flags.ForeignKey = true;
            else if (std::holds_alternative<ReadOnly>(a))
                flags.ReadOnly = true;
            else if (auto t = std::get_if<Truncar>(&a))
                flags.Casas = t->Casas;
            else if (auto f = std::get_if<FieldName>(&a)) {
                TColuna c = flags;
                c.Nome = f->Name;
                c.Propriedade = i;
                Colunas.push_back(c);
            }
        }
    }
    FPlanoInsercao.Tabela = NomeTabela();
    FPlanoInsercao.Chave = NomeChave();
    // Emptied first because Finalizar may run again on the same mapping, and appending would put
    // the plan out of step with Colunas.
    FPlanoInsercao.ColunasMaiusculas.clear();
    FPlanoInsercao.EhChave.clear();
    for (const TColuna& c : Colunas) {
        FPlanoInsercao.ColunasMaiusculas.push_back(plat::UpperCase(c.Nome));
        // Only the first declared key is marked; the other columns of a composite key get false
        // here.
        FPlanoInsercao.EhChave.push_back(c.Nome == FPlanoInsercao.Chave);
    }
}

// ---- TGenericEntity ----------------------------------------------------------

void TGenericEntity::Clear() {
    // Values go through Gravar, so a property declared with a setter has that setter run, in
    // declaration order. Each value is built in the property's own type, because a zero written to
    // a text property would throw.
    for (const auto& p : Mapa().Propriedades) {
        switch (p.Tipo) {
            case TTipoPropriedade::Integer:
                p.Gravar(*this, TValor(0));
                break;
            case TTipoPropriedade::Int64:
                p.Gravar(*this, TValor(std::int64_t{0}));
                break;
            case TTipoPropriedade::String:
                p.Gravar(*this, TValor(std::string()));
                break;
            case TTipoPropriedade::Float:
                p.Gravar(*this, TValor(0.0));
                break;
            case TTipoPropriedade::Boolean:
                p.Gravar(*this, TValor(false));
                break;
            case TTipoPropriedade::DateTime:
                p.Gravar(*this, TValor(TDateTime()));
                break;
            case TTipoPropriedade::Date:
                p.Gravar(*this, TValor(TDate()));
                break;
            case TTipoPropriedade::Time:
                p.Gravar(*this, TValor(TTime()));
                break;
            case TTipoPropriedade::Bytes:
                p.Gravar(*this, TValor(TBytes()));
                break;
        }
    }
}

std::string TGenericEntity::GetValueReferenceFieldTable() const {
    // Two passes, so that a ReferenceField on a late property wins over a KeyField on an earlier
    // one. Attributes declared on the class are not looked at.
    for (const auto& p : Mapa().Propriedades)
        if (Primeiro<ReferenceField>(p.Atributos)) return p.Ler(*this).ToString();
    for (const auto& p : Mapa().Propriedades)
        if (Primeiro<KeyField>(p.Atributos)) return p.Ler(*this).ToString();
    return "";
}

TValor TGenericEntity::GetPropValue(const std::string& nome) const {
    auto p = Mapa().Propriedade(nome);
    if (!p) throw plat::Exception("Property " + nome + " not found in " + ClassName());
    return p->Ler(*this);
}

void TGenericEntity::SetPropValue(const std::string& nome, const TValor& valor) {
    auto p = Mapa().Propriedade(nome);
    if (!p) throw plat::Exception("Property " + nome + " not found in " + ClassName());
    // The cast comes before the assignment, so a value of an unsuitable type throws EInvalidCast
    // and leaves the property unchanged.
    p->Gravar(*this, valor);
}

// ---- TRegistroClasses --------------------------------------------------------

namespace {
struct Registro {
    std::mutex lock;
    std::map<std::string, TRegistroClasses::FnMapa> classes;
};
Registro& TheRegistro() {
    // Built on first use, because classes register from static initializers, which may run before
    // a global defined in this file would be constructed.
    static Registro r;
    return r;
}
}  // namespace

bool TRegistroClasses::Registrar(FnMapa mapa) {
    // Calling mapa builds the mapping if needed, and is done before the lock is taken. A second
    // registration under the same name replaces the first.
    const std::string nome = mapa().NomeQualificado;
    Registro& r = TheRegistro();
    std::lock_guard<std::mutex> g(r.lock);
    r.classes[nome] = mapa;
    // The constant result lets a static member be initialized by this call, as TEntidade does with
    // FRegistrada.
    return true;
}

const TMapaEntidade* TRegistroClasses::Localizar(const std::string& nomeQualificado) {
    Registro& r = TheRegistro();
    FnMapa fn = nullptr;
    {
        // The lock covers only the search. The function pointer is copied out and called
        // afterwards, so a mapping built on that call does not hold up the registry.
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.classes.find(nomeQualificado);
        if (it != r.classes.end()) fn = it->second;
    }
    return fn ? &fn() : nullptr;
}

std::unique_ptr<TGenericEntity> TRegistroClasses::Criar(const std::string& nomeQualificado) {
    const TMapaEntidade* m = Localizar(nomeQualificado);
    // Null both for an unknown name and for a mapping that has no Criar function.
    return m && m->Criar ? m->Criar() : nullptr;
}
