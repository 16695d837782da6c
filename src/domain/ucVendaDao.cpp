#include "domain/ucVendaDao.h"

namespace {

// Kept on one line, blank runs included, exactly as the station's other
// programs run it. The company table is joined without a condition: it holds
// the station's single row.
const char* kSqlPendenteSemParar =
    " select a.controle,         u.unn_cd_codigo_sem_parar as codigosemparar,         a.data||'T'||a.hora as "
    "datahora,         a.encerrante_automacao as encerrante,         a.bomba as bomba,         "
    "coalesce(b.bic_ds_sensor_idf,b.bom_ds_referencia) as bom_ds_referencia,         p.codigo_anp,         "
    "a.total,         a.pu,         trunc(a.litros,2) as litros,         bic_ds_ip_sem_parar  from     "
    "abastecimentos a     inner join bombas b on b.codbom = a.bomba     inner join produtos p on p.codpro = "
    "a.codpro,     empresa u where a.abt_cd_status_sem_parar = 1   and a.imprimiu is null   and "
    "b.bic_bl_sem_parar   and a.abt_ts_abastecimento >= (current_timestamp - interval '15 minutes')   and "
    "bic_ds_ip_sem_parar is not null";

}  // namespace

std::unique_ptr<plat::PgQuery> TVendaDao::getAbastecimentoPendenteSemParar() {
    return executaNativa(kSqlPendenteSemParar);
}
