#pragma once
// The few libpq functions the store calls, loaded from libpq.so.5 the first time a ledger on a
// server is opened: a program that keeps its ledger in a file then never loads libpq and the two
// dozen libraries that libpq itself needs, which would double the start of every allocation.

#include <libpq-fe.h>

#include <string>

namespace macbatch::ledger {

struct LibpqCalls {
  decltype(&PQconnectdb) connectdb;
  decltype(&PQstatus) status;
  decltype(&PQerrorMessage) errorMessage;
  decltype(&PQfinish) finish;
  decltype(&PQexec) exec;
  decltype(&PQexecParams) execParams;
  decltype(&PQresultStatus) resultStatus;
  decltype(&PQresultErrorMessage) resultErrorMessage;
  decltype(&PQresultErrorField) resultErrorField;
  decltype(&PQclear) clear;
  decltype(&PQnfields) nfields;
  decltype(&PQntuples) ntuples;
  decltype(&PQgetisnull) getisnull;
  decltype(&PQftype) ftype;
  decltype(&PQgetvalue) getvalue;
  decltype(&PQgetlength) getlength;
  decltype(&PQtransactionStatus) transactionStatus;
  decltype(&PQsetNoticeProcessor) setNoticeProcessor;
};

// Throws LedgerError when libpq cannot be loaded.
const LibpqCalls& libpq();

}  // namespace macbatch::ledger
