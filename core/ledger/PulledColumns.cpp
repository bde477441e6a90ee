/*
 * Turns columns taken from the service's rows into one INSERT or UPDATE each, with the column
 * names joined into the statement text and their values bound in the same order. The table name is
 * put into the text as given. The pulled values are moved into the bound list rather than copied.
 * Captures columns take their value through CaptureColumns, except claimed_by, which gets a
 * cleaned label.
 */
#include "ledger/PulledColumns.h"

#include "model/AgentName.h"
#include "model/Text.h"
#include "model/Wire.h"

namespace tavro {

namespace {

using nlohmann::json;

// Each name followed by `suffix`, with `separator` between names; {a, b} with " = ?" and ", "
// gives "a = ?, b = ?".
std::string joined(const PulledColumns& columns, std::string_view suffix,
                   std::string_view separator) {
    std::string out;
    for (const auto& column : columns) {
        if (!out.empty())
            out += separator;
        out += column.first;
        out += suffix;
    }
    return out;
}

// Moved out, not copied: a pulled text may be large.
std::vector<SQLValue> valuesOf(PulledColumns& columns) {
    std::vector<SQLValue> values;
    // One slot more than the columns, for the id that updatePulledRow appends.
    values.reserve(columns.size() + 1);
    for (auto& column : columns)
        values.push_back(std::move(column.second));
    return values;
}

// The agent that claimed a capture on another computer, named as this computer's agents are:
// on one line, without controls, and bounded.
SQLValue claimLabel(const json& row) {
    const auto label = Wire::str(Wire::field(row, "claimed_label"));
    if (!label)
        return nullptr;
    // When agentName gives nothing, the label is kept as a single line instead; no claimed_label
    // text gives NULL.
    return agentName(*label).value_or(text::singleLine(*label));
}

} // namespace

void insertPulledRow(Database& db, std::string_view table, PulledColumns columns) {
    std::string marks;
    for (size_t i = 0; i < columns.size(); ++i)
        marks += i ? ",?" : "?";
    // The statement's arguments may be evaluated in either order: joined reads only the names and
    // valuesOf moves only the values, so both see what they need.
    db.execute("INSERT INTO " + std::string(table) + " (" + joined(columns, "", ", ") +
                   ") VALUES (" + marks + ");",
               valuesOf(columns));
}

void updatePulledRow(Database& db, std::string_view table, PulledColumns columns,
                     std::string_view id) {
    auto values = valuesOf(columns);
    // The id goes last, binding the WHERE placeholder after the SET ones.
    values.emplace_back(id);
    db.execute("UPDATE " + std::string(table) + " SET " + joined(columns, " = ?", ", ") +
                   " WHERE id = ?;",
               values);
}

SQLValue pulledCaptureValue(const CaptureColumn& column, const json& row) {
    return column.column == "claimed_by" ? claimLabel(row) : CaptureColumns::fromWire(column, row);
}

} // namespace tavro
