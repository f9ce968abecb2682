#include "utility/ServiceTemplate.h"

void RegisterUnitFileName(const std::string& aUnitName) {}
