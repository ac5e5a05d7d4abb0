#pragma once
// macbatch.Ledger: the ledger of a user's own blocks, as `macbatch-cli ledger` uses it.

#include <pybind11/pybind11.h>

namespace macbatch::python {

void defineLedger(pybind11::module_& module);

}  // namespace macbatch::python
