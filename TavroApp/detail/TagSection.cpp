#include "detail/TagSection.h"

#include "detail/PaneTexts.h"
#include "detail/RoundedTextField.h"
#include "detail/SectionParts.h"
#include "library/Library.h"
#include "ui/Labels.h"
#include "ui/Theme.h"
#include "values/Utf8.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

namespace tavro {

TagSection::TagSection(Library& library, const std::string& captureID, QWidget* parent)
    : QWidget(parent)
    , library_(library)
    , captureID_(captureID)
    , draft_(published()) {
    auto* layout = sectionStack(this);
    layout->addWidget(new SectionLabel(toQString(PaneTexts::tags), this));
    auto* box =
        new RoundedTextField(toQString(PaneTexts::tagsPlaceholder), Theme::Font::callout(), this);
    field_ = box->lineEdit();
    field_->setAccessibleName(toQString(PaneTexts::tags));
    // It reports the focus of the line inside it: unnamed, it would read as an empty filler.
    box->setAccessibleName(field_->accessibleName());
    // Qt's default limit would cut a long stored tag, and Return would store it cut.
    field_->setMaxLength(std::numeric_limits<int>::max());
    show();
    layout->addWidget(box);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing_)
            draft_.edit(toStdString(text));
    });
    connect(field_, &QLineEdit::returnPressed, this, &TagSection::commit);
    connect(&library, &Library::changed, this, [this](LibraryProperty property) {
        if (property == LibraryProperty::tagsByCapture && draft_.takeUpPublished(published()))
            show();
    });
}

std::vector<std::string> TagSection::published() const {
    const auto tags = library_.tagsByCapture();
    const auto found = tags.find(captureID_);
    return found != tags.end() ? found->second : std::vector<std::string>();
}

void TagSection::show() {
    const QString text = toQString(draft_.text());
    if (field_->text() == text)
        return;
    showing_ = true;
    field_->setText(text);
    showing_ = false;
}

void TagSection::commit() {
    // A failure leaves the line as typed, for the next Return to try again, and says why.
    library_.changeTags(draft_.commit(), captureID_)
        .then(this, [this](const WriteResult<std::vector<std::string>>& stored) {
            if (stored && draft_.committed(*stored))
                show();
            if (report_)
                report_(stored ? std::string() : stored.error());
        });
}

} // namespace tavro
