#pragma once
// Temporary files removed when a signal whose default action ends the process ends it.

namespace macbatch::file_calls {

// Before the file `name` is made in the open folder `folder`: from now on a signal that ends the
// process removes it. False when no more can be watched (the file is then made all the same, and
// removed on the other paths).
bool watchTemporary(int folder, const char* name);
void forgetTemporary(int folder, const char* name);

}  // namespace macbatch::file_calls
