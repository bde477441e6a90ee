#pragma once

#include "store/CaptureColumns.h"
#include "store/Database.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro {

// Columns written from the service's rows, by name, in the order given.
using PulledColumns = std::vector<std::pair<std::string, SQLValue>>;

void insertPulledRow(Database& db, std::string_view table, PulledColumns columns);
void updatePulledRow(Database& db, std::string_view table, PulledColumns columns,
                     std::string_view id);

// The value a captures column takes from a row of the service's.
SQLValue pulledCaptureValue(const CaptureColumn& column, const nlohmann::json& row);

} // namespace tavro
