#include <string>

#include "Base/Constants.h"

// A start-up initialiser in its own translation unit reading a shared constant.
extern const std::string runtimeDefaultsSeenAtStartup;
const std::string runtimeDefaultsSeenAtStartup = OptionDefaultsFiles::kRuntime;
