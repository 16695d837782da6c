#pragma once
// Kind of card or payment of a payment term.
#include <array>
#include <string_view>

#include "framework/ucEnumConverts.h"

enum class TTipoCartao { TODOS, CREDITO, DEBITO, VALE, CARTEIRA_DIGITAL, PIX };

template <>
struct TNomesEnum<TTipoCartao> {
    static constexpr std::array<std::string_view, 6> Nomes{"TODOS", "CREDITO",          "DEBITO",
                                                           "VALE",  "CARTEIRA_DIGITAL", "PIX"};
};
