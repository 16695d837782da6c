/*
 * Checks the script lists as plain data, without a database: their sizes, their order and the kind
 * of each position. The builders produce the texts, and the manifest says independently whether a
 * position is quoted, written or a placeholder; the tests compare the two with each other and with
 * tables typed out here. Positions count, because the counters stored on a station point into
 * these lists, so an entry inserted or removed in the middle would shift the ones behind it. The
 * recent list is both a list of its own, 'C', and the tail of the PDV list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "schema/ScriptListManifest.h"
#include "schema/ScriptLists.h"

namespace {

using Chave = std::pair<char, int>;  // list and position; PDV tail positions are given as 'C'

// Starts from an empty vector, as the builder fills the list by itself.
std::vector<std::string> Servicos() {
    std::vector<std::string> l;
    AtualizaScriptServicos(l);
    return l;
}

// The order of the three calls fixes the positions: the first sets up the list and the other two
// append to it.
std::vector<std::string> PdvCompleta() {
    std::vector<std::string> l;
    AtualizaScriptPdv(l);
    AdicionaScriptsPdv(l);
    AdicionaScriptsRecentes(l);
    return l;
}

std::vector<std::string> Recentes() {
    std::vector<std::string> l;
    AdicionaScriptsRecentes(l);
    return l;
}

// Any list letter other than S or P selects the recent list. at() throws for a position outside
// the list, so a wrong key in the tables fails the test instead of reading past the end.
const std::string& Entrada(const std::vector<std::string>& s, const std::vector<std::string>& p,
                           const std::vector<std::string>& c, Chave k) {
    const auto& l = k.first == 'S' ? s : k.first == 'P' ? p : c;
    return l.at(static_cast<std::size_t>(k.second));
}

std::string Atalho(const std::string& classe, const std::string& objeto) {
    return "delete from atalhos_pdv where atl_ds_classe = '" + classe + "' and atl_ds_objeto = '" + objeto + "'";
}

// The statements carried verbatim, typed out independently of the builders.
std::map<Chave, std::string> TextosCitados() {
    // Keys must be unique, as the map would silently keep only the first of two equal ones. Tail
    // entries of the PDV list stand here under 'C' alone.
    std::map<Chave, std::string> t = {
        {{'S', 0}, "ALTER TABLE EMPRESA ADD IDSCRIPTSERVICOS INTEGER "},
        {{'S', 1}, "ALTER TABLE public.nfce   ALTER COLUMN nfc_tx_motivo DROP NOT NUeLL; "},
        {{'S', 48},
         "SELECT setval('public.descontinuidade_encerrante_id_descontinuidade_seq', (select "
         "max(id_descontinuidade) from descontinuidade_encerrante),true)"},
        {{'S', 57}, "ALTER TABLE cartes ADD COLUMN car_fl_tipo_inclusao CHAR(1) default 'P' NOT NULL"},
        {{'S', 129}, "ALTER TABLE public.sangria_caixa ALTER COLUMN integracaoweb SET x"},
        {{'S', 142}, "select uuid_generate_v4() "},
        {{'S', 202}, ""},
        {{'S', 203}, ""},
        {{'S', 211}, "ALTER TABLE abastecimentos ADD abt_cd_status_sem_parar integer not null DEFAULT 1"},
        {{'P', 26}, "UPDATE FUNCIONARIOS SET INATIVO = 'N' WHERE INATIVO IS NULL"},
        {{'P', 47}, "UPDATE ADMINISTRADORA SET ATIVO = 'S' WHERE ATIVO IS NULL"},
        {{'P', 129}, "ALTER TABLE BOMBAS ALTER ENCDIN TO ENCCUPOM "},
        {{'P', 513}, "alter table configpista add integracaoweb char(1) default 'S'"},
        {{'P', 516}, "ALTER TABLE fechacaixa ADD COLUMN cai_fl_liberado_data_posterior VARCHAR(1) default 'N'"},
        {{'P', 520}, "ALTER TABLE cartes ADD COLUMN car_fl_tipo_inclusao CHAR(1) default 'P' NOT NULL"},
        {{'P', 572}, "ALTER SEQUENCE public.pedido_codi_seq maxvalue 99999999"},
        {{'P', 573}, "----"},
        {{'P', 574}, ""},
        {{'P', 629}, "ALTER TABLE sat_equipamento ADD sae_fl_integracaoweb char(1) default 'S'"},
        {{'P', 724}, Atalho("dmVenda.actlstVenda", "actAtivaDesativaNfe")},
        {{'P', 725}, Atalho("form_input_pagamento.actTemplate", "actTemplateCancela")},
        {{'P', 726}, Atalho("form_input_pagamento.actTemplate", "actTemplateConfirma")},
        {{'P', 784}, Atalho("dmFuncoesPdv.actlstFuncoesPDV", "actFuncaoOutros_AlterarPDV")},
        {{'P', 862}, "removeprecoespecial "},
        {{'P', 863}, "removeprecoespecial2 "},
        {{'P', 868}, "asdfzxcv"},
        {{'P', 912}, " "},
        {{'P', 957}, Atalho("dmVenda.actlstVenda", "actFuncoes_AlterarPDV")},
        {{'P', 984}, "ALTER TABLE public.sangria_caixa ALTER COLUMN integracaoweb SET x"},
        {{'P', 1098}, Atalho("dmVenda.actlstVenda", "actOutros_RecargaCelular")},
        {{'P', 1295}, Atalho("dmVenda.actlstVenda", "actMenuPAF") + " and atl_ds_atalho_padrao = 'Ctrl+F'"},
        {{'P', 1414}, " "},
        {{'P', 1415}, " "},
        {{'P', 1701},
         "remove influenciando limite de campos tabela ALTER TABLE pedido  DROP COLUMN ven_vl_desconto_final"},
        {{'P', 1702},
         "remove influenciando limite de campos tabela ALTER TABLE pedido  DROP COLUMN ven_vl_acrescimo_final"},
        {{'P', 1720}, Atalho("dmVenda.actlstVenda", "actLancamento_SaqueTEF") + " and atl_ds_atalho_padrao = 'Ctrl+D'"},
        {{'C', 0}, "CREATE INDEX CONCURRENTLY itemped_vei_cd_mesa_idx ON public.itemped (vei_cd_mesa)"},
        {{'C', 94},
         "remove influenciando limite de campos tabela ALTER TABLE public.formaspagrecebida ADD "
         "vep_js_pro_frotas text NULL;"},
        {{'C', 152},
         "remove influenciando limite de campos tabela ALTER TABLE public.formaspagrecebida DROP COLUMN "
         "vep_js_pro_frotas;"},
    };
    // PDV positions 1050 to 1068 hold just the numbers "1" to "19": n = 1 gives position 1050 and
    // n = 19 gives 1068.
    for (int n = 1; n <= 19; ++n) t[{'P', 1049 + n}] = std::to_string(n);
    return t;
}

// Positions whose text is of the kind Written. No key may stand both here and in TextosCitados,
// since a position has one kind and the count of placeholders adds the two sizes.
const std::set<Chave> kEscritas = {{'S', 44},   {'S', 60},   {'S', 210},  {'S', 212},  {'S', 213}, {'S', 214},
                                   {'S', 215},  {'S', 216},  {'S', 252},  {'P', 313},  {'P', 511}, {'P', 581},
                                   {'P', 1403}, {'P', 1404}, {'P', 1406}, {'P', 1718}, {'C', 1}};

// The characters pass through unsigned char because toupper is undefined for negative values,
// which a plain char may hold for bytes outside ASCII.
std::string Maiusculas(std::string s) {
    std::ranges::transform(s, s.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return s;
}

}  // namespace

// Leftover entries put in beforehand show which builders start afresh: AtualizaScriptServicos and
// AtualizaScriptPdv drop them, while the other two append.
TEST(ScriptLists, BuildersYieldTheListSizes) {
    std::vector<std::string> l{"sobra"};
    AtualizaScriptServicos(l);
    EXPECT_EQ(l.size(), 297u);

    l.assign(5, "sobra");
    AtualizaScriptPdv(l);
    // The sizes add up along the calls: 473, then 1283 more to 1756, then the 242 recent ones to
    // 1998.
    EXPECT_EQ(l.size(), 473u);
    AdicionaScriptsPdv(l);
    EXPECT_EQ(l.size(), 1756u);
    AdicionaScriptsRecentes(l);
    EXPECT_EQ(l.size(), 1998u);

    EXPECT_EQ(Recentes().size(), 242u);
    EXPECT_EQ(ScriptListSize('S'), 297);
    EXPECT_EQ(ScriptListSize('P'), 1998);
    EXPECT_EQ(ScriptListSize('C'), 242);
}

// PDV position 1756 + n is the recent list's position n, so P1756 is C0 and P1997 is C241.
TEST(ScriptLists, RecentListIsThePdvListsTail) {
    const auto pdv = PdvCompleta();
    const auto recentes = Recentes();
    ASSERT_EQ(pdv.size(), 1756u + recentes.size());
    EXPECT_TRUE(std::equal(recentes.begin(), recentes.end(), pdv.begin() + 1756));
}

// The recent builder must only append, since it also runs on a list that already holds the rest of
// the PDV entries. An empty entry in front counts as a position like the others.
TEST(ScriptLists, AppendingTheRecentListKeepsTheEntriesInFront) {
    std::vector<std::string> l{"primeira", "", "terceira"};
    AdicionaScriptsRecentes(l);
    ASSERT_EQ(l.size(), 3u + 242u);
    EXPECT_EQ(l[0], "primeira");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "terceira");
    const auto recentes = Recentes();
    EXPECT_TRUE(std::equal(recentes.begin(), recentes.end(), l.begin() + 3));
}

TEST(ScriptLists, TwoBuildsGiveIdenticalLists) {
    EXPECT_EQ(Servicos(), Servicos());
    EXPECT_EQ(PdvCompleta(), PdvCompleta());
}

// Compares in both directions: each text typed out above is marked Quoted and equal byte for byte,
// trailing blanks included, and no other position claims that kind.
TEST(ScriptLists, QuotedEntriesAreCarriedByteForByte) {
    const auto s = Servicos();
    const auto p = PdvCompleta();
    const auto c = Recentes();
    const auto citados = TextosCitados();
    for (const auto& [chave, texto] : citados) {
        SCOPED_TRACE(std::string(1, chave.first) + std::to_string(chave.second));
        EXPECT_EQ(ScriptListKind(chave.first, chave.second), ScriptKind::Quoted);
        EXPECT_EQ(Entrada(s, p, c, chave), texto);
    }
    // And no position beyond these is marked as carried verbatim.
    for (char lista : {'S', 'P', 'C'}) {
        // The PDV list is followed only up to its tail. From 1756 on the same entries are keyed as
        // 'C', and looking for them under 'P' would find nothing.
        const int fim = lista == 'P' ? 1756 : ScriptListSize(lista);
        for (int i = 0; i < fim; ++i)
            if (ScriptListKind(lista, i) == ScriptKind::Quoted) {
                EXPECT_TRUE(citados.contains({lista, i})) << lista << i;
            }
    }
}

// Texts of the kind Written must do no more than add columns, constraints, tables or indexes, so
// that running them cannot change or remove existing data.
TEST(ScriptLists, WrittenEntriesOnlyAddObjects) {
    const auto s = Servicos();
    const auto p = PdvCompleta();
    const auto c = Recentes();
    for (char lista : {'S', 'P', 'C'}) {
        const int fim = lista == 'P' ? 1756 : ScriptListSize(lista);
        for (int i = 0; i < fim; ++i)
            EXPECT_EQ(ScriptListKind(lista, i) == ScriptKind::Written, kEscritas.contains({lista, i})) << lista << i;
    }
    for (const Chave& k : kEscritas) {
        // Upper case lets one spelling of each keyword match whatever the case of the entry.
        const std::string texto = Maiusculas(Entrada(s, p, c, k));
        SCOPED_TRACE(texto);
        EXPECT_TRUE(texto.starts_with("ALTER TABLE ") || texto.starts_with("CREATE "));
        EXPECT_TRUE(texto.find(" ADD ") != std::string::npos || texto.starts_with("CREATE "));
        // The semicolon is refused so that an entry stays a single statement. TYPE is looked for
        // with blanks around it, so that a column name containing those letters does not count.
        for (const char* proibida : {"DROP", "UPDATE", "DELETE", "INSERT", "RENAME", " TYPE ", "TRUNCATE", ";"})
            EXPECT_EQ(texto.find(proibida), std::string::npos) << proibida;
    }
    // The Sem Parar and integration-code columns are added by the same statements in both lists.
    EXPECT_EQ(s[210], p[1403]);
    EXPECT_EQ(s[215], p[1404]);
    EXPECT_EQ(s[216], p[1406]);
    EXPECT_EQ(s[252], p[1718]);
    // The same text at two positions means that the second run meets what the first has already
    // added.
    EXPECT_EQ(s[44], s[60]);
    EXPECT_NE(s[212].find("abastecimento_pre_pago_pkey"), std::string::npos);
    EXPECT_NE(s[213].find("abastecimento_pre_pago_fk"), std::string::npos);
    EXPECT_NE(s[214].find("abastecimento_pre_pago_abp_cd_abastecimento_idx"), std::string::npos);
}

// A placeholder names its list and position, so that a skipped entry can be traced. In the PDV
// tail it carries the recent list's numbering: P1758 reads "PENDENTE lista C posicao 2".
TEST(ScriptLists, EveryOtherPositionHoldsItsPlaceholder) {
    const auto s = Servicos();
    const auto p = PdvCompleta();
    const auto c = Recentes();
    std::set<std::string> vistos;
    int pendentes = 0;
    for (char lista : {'S', 'P', 'C'}) {
        const auto& l = lista == 'S' ? s : lista == 'P' ? p : c;
        for (int i = 0; i < ScriptListSize(lista); ++i) {
            const std::string& texto = l[static_cast<std::size_t>(i)];
            const bool pdvRecente = lista == 'P' && i >= 1756;
            const std::string esperado = pdvRecente
                                             ? "PENDENTE lista C posicao " + std::to_string(i - 1756)
                                             : std::string("PENDENTE lista ") + lista + " posicao " + std::to_string(i);
            const bool pendente = ScriptListKind(lista, i) == ScriptKind::Placeholder;
            // The equality works both ways: a placeholder must hold exactly this text, and a
            // carried entry must not.
            EXPECT_EQ(texto == esperado, pendente) << lista << i << ": " << texto;
            // The manifest gives this text for carried positions too, not only for those that hold
            // it.
            EXPECT_EQ(ScriptListPlaceholder(lista, i), esperado);
            // Tail positions repeat the texts of list C, so they are left out here; otherwise they
            // would be counted twice and fail the check for uniqueness.
            if (pendente && !pdvRecente) {
                ++pendentes;
                EXPECT_TRUE(vistos.insert(texto).second) << texto;
            }
            if (pdvRecente) {
                // The same entry must have the same kind whether it is asked for as 'P' or as 'C'.
                EXPECT_EQ(ScriptListKind(lista, i), ScriptListKind('C', i - 1756));
            }
        }
    }
    // The three lists have 2295 positions without the repeated tail. With 58 quoted and 17 written
    // ones taken off, 2220 placeholders remain.
    EXPECT_EQ(pendentes, 297 + 1756 + 242 - static_cast<int>(TextosCitados().size() + kEscritas.size()));
}

// Entries are written to the log as they are, and a break would split one message over two lines.
// The recent list is covered as part of the PDV list.
TEST(ScriptLists, NoEntryHoldsALineBreak) {
    for (const auto& l : {Servicos(), PdvCompleta()})
        for (const auto& texto : l) EXPECT_EQ(texto.find_first_of("\r\n"), std::string::npos) << texto;
}

// Refusal is by exception on both sides of the range and for an unknown list letter, with lower
// case counting as unknown. The last valid PDV position is 1997, one less than the size.
TEST(ScriptLists, ManifestRefusesPositionsOutsideTheLists) {
    EXPECT_THROW(ScriptListKind('S', -1), std::out_of_range);
    EXPECT_THROW(ScriptListKind('S', 297), std::out_of_range);
    EXPECT_THROW(ScriptListKind('P', 1998), std::out_of_range);
    EXPECT_THROW(ScriptListKind('C', 242), std::out_of_range);
    EXPECT_THROW(ScriptListKind('X', 0), std::out_of_range);
    EXPECT_THROW(ScriptListSize('s'), std::out_of_range);
    EXPECT_NO_THROW(ScriptListKind('P', 1997));
}
