/*
 * Keeps a label's text equal to the bound field's display text, read again on nearly every data
 * set event and empty while there is no active field.
 */
#include "platform/ui/DBText.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace ui {

DBText::DBText(QWidget *parent)
    : QLabel(parent), link_([this](db::DataEvent event, db::Field *) {
          // The label holds nothing to store, so the two events that ask for pending input are
          // skipped. A change of another field also refreshes it.
          if (event != db::DataEvent::UpdateRecord && event != db::DataEvent::CheckBrowseMode)
              showField();
      })
{
    // Without this QLabel would render field text that looks like markup as rich text.
    setTextFormat(Qt::PlainText);
}

DBText::~DBText() = default;

void DBText::bind(db::DataSource *source, const QString &fieldName) { link_.bind(source, fieldName); }

db::Field *DBText::field() const { return link_.active() ? link_.field() : nullptr; }

void DBText::showField()
{
    const db::Field *f = field();
    setText(f ? f->displayText() : QString());
}

} // namespace ui
