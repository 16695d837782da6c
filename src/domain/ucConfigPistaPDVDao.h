#pragma once
// Reads the configuration of one point of sale. The database aggregates the
// PDV's configpista rows of the known groups into one JSON packet
// ({"CAM":[names],"DAD":[values]}) in a single statement, and the object is
// filled from it in memory. Nothing here is logged: the packet holds
// passwords and tokens.
//
//   TConfigPistaPDVDao dao(conexao);
//   auto cfg = dao.readReferencia("01");   // never null
#include <memory>
#include <string>

#include "domain/ucConfigPistaPDV.h"
#include "framework/ucGenericDao.h"

class TConfigPistaPDVDao : public TGenericDAO<TConfigPistaPDV> {
public:
    using TGenericDAO<TConfigPistaPDV>::TGenericDAO;

    // By the PDV's internal number (pdv.idq). A PDV without rows in the
    // known groups gives the plain object (no defaults); otherwise the
    // defaults of TConfigPistaPDV::create with the packet over them. A value
    // that cannot be loaded fails the whole read.
    std::unique_ptr<TConfigPistaPDV> Read(int pValue);
    // The generic read by key, by the same number.
    std::unique_ptr<TConfigPistaPDV> Read(const TValor& pValue) override { return Read(pValue.AsInteger()); }
    // By the PDV's reference code (pdv.codpdv); an unknown code reads as a
    // PDV without rows.
    std::unique_ptr<TConfigPistaPDV> readReferencia(const std::string& pValue);
    // The reference code of the first PDV (by code) whose automatic
    // settlement time is not '0'; "" when there is none.
    std::string BuscaCodigoPdvBaixaAutomatica();

    // The statement Read sends for pValue.
    static std::string SqlRead(int pValue);
};
