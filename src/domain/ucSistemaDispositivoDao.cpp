#include "domain/ucSistemaDispositivoDao.h"

// The class has no operations of its own; this unit keeps the one-unit-per-
// class layout the rest of the domain follows.
