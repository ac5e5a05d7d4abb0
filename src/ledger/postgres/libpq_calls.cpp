#include "ledger/postgres/libpq_calls.h"

#include <dlfcn.h>

#include "ledger/store.h"

namespace macbatch::ledger {
namespace {

constexpr const char* libraryName = "libpq.so.5";

template <typename Function>
void load(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr) throw LedgerError(std::string(libraryName) + " has no " + name);
}

LibpqCalls loadCalls() {
  // Kept loaded for the rest of the run: the connections' cleanup calls into it up to the end.
  void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    throw LedgerError(std::string("a ledger on a PostgreSQL server needs ") + libraryName +
                      " (Debian's libpq5): " + (reason ? reason : "it cannot be loaded"));
  }
  LibpqCalls calls{};
  load(library, "PQconnectdb", calls.connectdb);
  load(library, "PQstatus", calls.status);
  load(library, "PQerrorMessage", calls.errorMessage);
  load(library, "PQfinish", calls.finish);
  load(library, "PQexec", calls.exec);
  load(library, "PQexecParams", calls.execParams);
  load(library, "PQresultStatus", calls.resultStatus);
  load(library, "PQresultErrorMessage", calls.resultErrorMessage);
  load(library, "PQresultErrorField", calls.resultErrorField);
  load(library, "PQclear", calls.clear);
  load(library, "PQnfields", calls.nfields);
  load(library, "PQntuples", calls.ntuples);
  load(library, "PQgetisnull", calls.getisnull);
  load(library, "PQftype", calls.ftype);
  load(library, "PQgetvalue", calls.getvalue);
  load(library, "PQgetlength", calls.getlength);
  load(library, "PQtransactionStatus", calls.transactionStatus);
  load(library, "PQsetNoticeProcessor", calls.setNoticeProcessor);
  return calls;
}

}  // namespace

const LibpqCalls& libpq() {
  static const LibpqCalls calls = loadCalls();
  return calls;
}

}  // namespace macbatch::ledger
