#pragma once
// Texts of an enumeration of the framework: its names, a menu, and two SQL
// fragments that translate stored flag letters (or ordinals) into names.
//
// An enumeration declares its names once, in ordinal order, by specialising
// TNomesEnum next to it:
//
//   enum class TTipoCartao { TODOS, CREDITO, ... };
//   template <> struct TNomesEnum<TTipoCartao> {
//       static constexpr std::array<std::string_view, 6> Nomes{"TODOS", "CREDITO", ...};
//   };
//
// A flag array gives, by ordinal, the text a query stores for each value;
// a value past its end has its ordinal in decimal as its flag. Name look-ups
// ignore letter case.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Exceptions.h"

template <class T>
struct TNomesEnum;

namespace enum_detail {
extern const char* const kNaoEnum;
// The SQL string literal of a text: single quotes, inner ones doubled.
std::string LiteralSql(std::string_view texto);
// Letters, digits and underscores, at most one dot between two such runs.
bool IsApelidoSql(const std::string& nome);
bool MesmoNomeSemCaixa(std::string_view a, std::string_view b);
std::string SemBrancos(std::string_view nome);
}  // namespace enum_detail

template <class T>
class TConvertEnum {
public:
    TConvertEnum() = delete;
    using TFlags = std::vector<std::string>;

    static void PopulateList(std::vector<std::string>& AList) {
        for (size_t i = 0; i < Quantos(); ++i) AList.push_back(Nome(i));
    }

    // " when 'T' then 'TODOS'" per value, joined by CR LF.
    static std::string CaseWhen(const TFlags& StrFlags = {}) {
        std::string r;
        for (size_t i = 0; i < Quantos(); ++i) {
            if (i > 0) r += "\r\n";
            r += " when " + enum_detail::LiteralSql(Flag(StrFlags, i)) + " then " + enum_detail::LiteralSql(Nome(i));
        }
        return r;
    }

    // One constant row per value (flag, ordinal, name), joined by
    // " UNION ALL ". The column aliases are written into the SQL as they are,
    // so anything but a plain name is refused before the text is built.
    static std::string SqlTabela(const std::string& NomeCampoFlagTexto, const std::string& NomeCampoFlagCodigo,
                                 const std::string& NomeCampoDescricao, const TFlags& StrFlags = {}) {
        for (const std::string* apelido : {&NomeCampoFlagTexto, &NomeCampoFlagCodigo, &NomeCampoDescricao})
            if (!enum_detail::IsApelidoSql(*apelido)) throw plat::EConvertError(enum_detail::kNaoEnum);
        std::string r;
        for (size_t i = 0; i < Quantos(); ++i) {
            if (i > 0) r += " UNION ALL ";
            r += " SELECT " + enum_detail::LiteralSql(Flag(StrFlags, i)) + " as " + NomeCampoFlagTexto + " , " +
                 std::to_string(i) + " as " + NomeCampoFlagCodigo + " , " + enum_detail::LiteralSql(Nome(i)) + " as " +
                 NomeCampoDescricao;
        }
        return r;
    }

    static T StrConvert(const std::string& AStr) {
        for (size_t i = 0; i < Quantos(); ++i)
            if (enum_detail::MesmoNomeSemCaixa(Nome(i), AStr)) return static_cast<T>(i);
        throw plat::EConvertError("O Parâmetro \"" + AStr + "\" passado não \r\n corresponde a um Tipo Enumerado");
    }

    static std::string ConvertStr(T eEnum) {
        const auto ordinal = static_cast<long long>(static_cast<std::underlying_type_t<T>>(eEnum));
        if (ordinal < 0 || ordinal >= static_cast<long long>(Quantos()))
            throw plat::EConvertError("O Parâmetro passado não corresponde a \r\num inteiro Ou a um Tipo Enumerado");
        return Nome(static_cast<size_t>(ordinal));
    }

    // "ordinal<SeparadorColuna>name" per value not left out, joined by
    // SeparadorLinha; left-out values leave gaps in the numbering.
    static std::string ConvertMenuStr(const std::vector<T>& NaoExibirOpcao, const std::string& SeparadorColuna,
                                      const std::string& SeparadorLinha) {
        std::string r;
        bool primeiro = true;
        for (size_t i = 0; i < Quantos(); ++i) {
            bool omitido = false;
            for (T v : NaoExibirOpcao) omitido = omitido || static_cast<size_t>(v) == i;
            if (omitido) continue;
            if (!primeiro) r += SeparadorLinha;
            primeiro = false;
            r += std::to_string(i) + SeparadorColuna + Nome(i);
        }
        return r;
    }

private:
    static constexpr size_t Quantos() { return TNomesEnum<T>::Nomes.size(); }
    static std::string Nome(size_t i) { return enum_detail::SemBrancos(TNomesEnum<T>::Nomes[i]); }
    static std::string Flag(const TFlags& flags, size_t i) { return i < flags.size() ? flags[i] : std::to_string(i); }
};
