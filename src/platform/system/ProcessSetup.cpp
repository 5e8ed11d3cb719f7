#include "platform/system/ProcessSetup.h"

#include <cblas.h>

namespace vorla {

void setUpProcess() {
    openblas_set_num_threads(blasThreadCount);
}

}  // namespace vorla
