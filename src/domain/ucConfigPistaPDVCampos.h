#pragma once
// The fields of the per-PDV configuration, declared once: the configuration
// keys (upper case, named exactly as the configpista rows name them) and the
// typed values derived from them, each with its type, the rule its write
// follows and the rule by which it feeds a derived value.
#include <cstdint>
#include <span>

enum class TTipoCampoConfig : std::uint8_t { Texto, Inteiro, Real, Logico };

// What a write stores.
enum class TRegraEscritaConfig : std::uint8_t {
    Direta,         // exactly what is written
    CodigoCliente,  // trimmed, zero-filled to the customer-code width; blank: code 1
    Maiusculas,     // ASCII letters upper-cased
    CodigoPremmia,  // a 32-bit whole number as "0000000000"; anything else raises
    MinutosEmMs,    // the number times 60000; a product beyond 32 bits raises
};

// How the written value feeds the derived value(s) the row names.
enum class TRegraDerivadoConfig : std::uint8_t {
    Nenhuma,
    Sim,                 // trimmed text = "SIM"
    SimSemAparar,        // text = "SIM" as written
    Inteiro,             // whole number, 0 when not one
    InteiroNaoNegativo,  // the same, 0 also for a negative number
    Copia,               // the value unchanged
    Decimal,             // decimal number (process separator), 0 when not one
    ParteInteira,        // decimal number cut toward zero, 0 when not one or beyond 32 bits
    CasasDecimais,       // whole number (3 when not one) kept within 2..3
    AbastCupom,          // the number, 0 giving 9999
    EfeitoAbertura,      // trimmed text "SIM" or blank
    Premmia,             // the written text not empty
    FormasPgto,          // contains "DINHEIRO"; contains "CARTAO", "CARTÃO" or "TEF"
    ClientePadrao,       // the stored code; blank: code 1 at the width
    Fidelidades,         // the special-price key's trimmed value neither "SIM" nor blank
};

struct TCampoConfigPista {
    const char* Nome;
    TTipoCampoConfig Tipo;
    TRegraEscritaConfig Escrita;
    TRegraDerivadoConfig Derivacao;
    const char* Derivado;   // the derived value fed; "" for none
    const char* Derivado2;  // a second one (FormasPgto); "" for none

    constexpr TCampoConfigPista(const char* nome, TTipoCampoConfig tipo,
                                TRegraEscritaConfig escrita = TRegraEscritaConfig::Direta,
                                TRegraDerivadoConfig derivacao = TRegraDerivadoConfig::Nenhuma,
                                const char* derivado = "", const char* derivado2 = "")
        : Nome(nome), Tipo(tipo), Escrita(escrita), Derivacao(derivacao), Derivado(derivado), Derivado2(derivado2) {}
};

// The 442 keys, then the 177 derived values; a row's position is its
// field number in TConfigPistaPDV.
std::span<const TCampoConfigPista> CamposConfigPista();
