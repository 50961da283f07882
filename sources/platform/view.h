// Declarative interface views hosted in our windows. The view layer itself grows with the
// windows that need it; capabilities only hand views to the host.
#pragma once

#include <memory>

namespace moxel {

class View;
using ViewPtr = std::shared_ptr<View>;

}  // namespace moxel
