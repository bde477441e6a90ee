#pragma once

#include "detail/TagLineDraft.h"
#include "detail/WriteReport.h"

#include <QWidget>

#include <string>
#include <vector>

class QLineEdit;

namespace tavro {

class Library;

// The capture's tags as one comma-separated line, stored when the user presses Return. The line
// follows the board while the user has not changed it, and keeps what the user typed once they
// have; Return writes only the user's change.
class TagSection final : public QWidget {
    Q_OBJECT

public:
    TagSection(Library& library, const std::string& captureID, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    void setWriteReport(WriteReport report) { report_ = std::move(report); }

private:
    std::vector<std::string> published() const;
    void show();
    void commit();

    Library& library_;
    std::string captureID_;
    TagLineDraft draft_;
    QLineEdit* field_ = nullptr;
    WriteReport report_;
    bool showing_ = false;
};

} // namespace tavro
