#include "app/app.h"

namespace drelk {
int RunApp(int, char**) { return 0; }
}  // namespace drelk
