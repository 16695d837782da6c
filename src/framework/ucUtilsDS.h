#pragma once
// Helpers for the in-memory client datasets: creating and emptying one,
// adding or removing a field while keeping every row, building fields from a
// text list, copying structure and rows, reading and changing values, and
// the one-field "SERVIDOR_MENSAGEM" datasets that carry a message.
//
// Field list text (Campo_AdicionaLista): "CODIGO,ftInteger;NOME,ftString,60".
// Nothing here keeps state; errors of the dataset (field not found, not in
// edit state, a value that does not convert) reach the caller unless told.
#include <memory>
#include <string>

#include "platform/MemDataset.h"
#include "platform/PgQuery.h"

// One field of one row while Campo_Insere rebuilds a dataset.
struct Item_ClientDataSet {
    std::string sNome_Campo;
    plat::FieldValue vConteudo;
    plat::FieldType ftTipo_Dado = plat::FieldType::ftString;
    int iTam_Campo = 0;
};

// One entry of a field list (a singly linked list, as the list is read).
struct TCampos_Cds {
    std::string sNome_Campo;
    plat::FieldType Tipo_Campo = plat::FieldType::ftString;
    int iTamanho = 0;  // kept only for ftString
    std::unique_ptr<TCampos_Cds> Prox;
};

// A query column's value as a dataset field holds it (null: std::monostate).
plat::FieldValue ValorDoCampoPg(const plat::PgField& campo);

class UtilsDS {
public:
    UtilsDS() = delete;

    static void Criar(std::unique_ptr<plat::MemDataset>& pcTp_ClientDataSet);
    static void Destruir(std::unique_ptr<plat::MemDataset>& pcTp_ClientDataSet);
    // Empties the rows; with bEstrutura also the fields (the dataset is then
    // closed). Errors are ignored; null does nothing.
    static void Limpar(plat::MemDataset* pcTp_ClientDataSet, bool bEstrutura, bool bPropriedadeData);
    // Rows, and not a message dataset (one field named "MENSAGEM").
    static bool Possui_Dados(const plat::MemDataset* pcTp_ClientDataSet);
    // Display and edit format of a money field by its decimals (more than 6:
    // left as it is); nothing when the field does not exist.
    static void Formata_Campo_Monetario(plat::MemDataset& pcNome_Cds, const std::string& psNome_Campo,
                                        int iNr_Casas_Decimais);
    // {"SERVIDOR_MENSAGEM": psMensagem}
    static std::string MensagemRetorno(const std::string& psMensagem);
    // The dataset's packet after putting the message into its
    // "SERVIDOR_MENSAGEM" field (emptied first unless pbAcumularMensagem).
    static std::string MensagemRetorno(plat::MemDataset& pcTp_ClientDataSet, const std::string& psMensagem,
                                       bool pbAcumularMensagem);
    // False, after showing it, when "SERVIDOR_MENSAGEM" holds a message.
    static bool RetornoOk(const plat::MemDataset& pcTp_ClientDataSet);
    // Adds a field holding the value in every row (an empty dataset gets one
    // row). A text field is as wide as the longest value of any row, at
    // least piTam_Campo.
    static void Campo_Insere(plat::MemDataset& pcTp_ClientDataSet, const std::string& psNm_Campo,
                             const plat::FieldValue& pvDs_Conteudo, plat::FieldType pcTipoDado);
    static void Campo_Insere(plat::MemDataset& pcTp_ClientDataSet, const std::string& psNm_Campo,
                             const plat::FieldValue& pvDs_Conteudo, plat::FieldType pcTipoDado, int piTam_Campo,
                             const plat::MemDataset* paDataSet);
    static bool Campo_Existe(const plat::MemDataset* pcTp_ClientDataSet, const std::string& psNm_Campo);
    // Removes the field and keeps every row and the current position; with
    // no field left the dataset stays closed.
    static void Campo_Remover(plat::MemDataset& pcTp_ClientDataSet, const std::string& psNm_Campo);
    // Adds the listed fields after the existing ones, keeping the rows; an
    // unknown type is refused (EDatabaseError) and the dataset is unchanged.
    static void Campo_AdicionaLista(const std::string& psLista_Campos, plat::MemDataset& pcDestino);
    // "ftInteger", "FTSTRING", ...; names outside the table give ftUnknown.
    static plat::FieldType Retorna_Tipo_Dados_Campo(const std::string& psNome_Tipo);
    static plat::FieldValue Conteudo_Campo(const plat::MemDataset& pcCds_Dados, const std::string& psNm_Campo,
                                           const plat::FieldValue& vValorPadrao);
    // Empty operations, kept for their callers.
    static void JsonToDataset(plat::MemDataset& aDataset, const std::string& aJSON);
    static void getDadosXML(const std::string& psParametro, const std::string& psObjeto);
    static void TranfereDadosCDS(plat::MemDataset& pCdsOrigem, plat::MemDataset& pCdsDestino, bool pbTodosRegistros,
                                 bool pbIncluir, bool pbClonarEstrutura);
    // Every query row into the dataset (a failing row is cancelled); the
    // query is released.
    static void TranfereDadosParaCDS(std::unique_ptr<plat::PgQuery> qry, plat::MemDataset& cds);
    static void TransferirDadosEnteCDS(plat::MemDataset& pcOrigem, plat::MemDataset& pcDestino, bool bLimparEClonar,
                                       bool bTodosRegistros, bool pbEditarRegistroAtual);
    static void Clonar_Estrutura(const plat::MemDataset& pcOrigem, plat::MemDataset& pcDestino);
    static std::unique_ptr<plat::MemDataset> Clone(const plat::MemDataset& pCds, bool Dados);
    // Sum over every row; the position is untouched.
    static double SomaConteudoCampo(const plat::MemDataset& pCds, const std::string& psCampo);
    // Sets the value in every row from the current one to the end; the
    // dataset ends on its first row.
    static void AlteraConteudoCampo(plat::MemDataset& pCds, const std::string& psCampo, const plat::FieldValue& pValor);
};
