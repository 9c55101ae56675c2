/*
 * Runs a date-range report. The derived window builds its two date boxes and its button, then
 * hands them over through attach(), which wires them up and sets the window's look. Leaving a box
 * tidies its text, or warns about it, through DateRange::checkDateText. Get Report demands both
 * dates, parses them and passes the range to ReportCommands::runReport as a selection formula with
 * a "From … to …" subtitle. The window only borrows the widgets and the report control.
 */
#include "reports/daterangewindow.h"

#include "data/dates.h"
#include "forms_common/formutils.h"
#include "forms_common/keyboard.h"
#include "forms_common/messageservice.h"
#include "reports/reportcommands.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString &invalidDateMessage()
{
    static const QString text = QStringLiteral("Please enter a valid date in mm/dd/yy format!");
    return text;
}
} // namespace

DateRangeWindow::DateRangeWindow(ReportControl *report1, Settings settings, QWidget *parent)
    : QWidget(parent), m_report1(report1), m_settings(std::move(settings))
{
}

DateRangeWindow::~DateRangeWindow() = default;

// Must come after the derived window has created the widgets, since all three pointers are used at
// once. Watching the boxes through this window's event filter is what makes the focus and key
// handling work.
void DateRangeWindow::attach(QLineEdit *txtSDate, QLineEdit *txtEDate, QPushButton *Command1)
{
    m_txtSDate = txtSDate;
    m_txtEDate = txtEDate;
    m_Command1 = Command1;
    m_txtSDate->installEventFilter(this);
    m_txtEDate->installEventFilter(this);
    connect(m_Command1, &QPushButton::clicked, this, &DateRangeWindow::Command1_Click);
    Form_Load();
}

void DateRangeWindow::Form_Load()
{
    applyStandardWindow(this, false);
    closeOnEscape(this);
    setWindowTitle(m_settings.caption);
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

void DateRangeWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_centred) {
        m_centred = true;
        centre();
    }
}

void DateRangeWindow::centre()
{
    centreFixedInFrame(this);
}

bool DateRangeWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_txtSDate && watched != m_txtEDate)
        return QWidget::eventFilter(watched, event);
    // The cast holds because only the two date boxes get past the check above.
    auto *box = static_cast<QLineEdit *>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Entering a box selects its text, so typing replaces the old date.
        SelectAllText(box);
        break;
    case QEvent::FocusOut: {
        // Only the focus moving on inside this window counts as leaving a
        // box: not a message box or another window coming to the front.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !isVisible())
            break;
        if (box == m_txtSDate)
            txtSDate_LostFocus();
        else
            txtEDate_LostFocus();
        break;
    }
    case QEvent::KeyPress:
        // Only the end box filters keys; a true result keeps the key from reaching the box.
        if (box == m_txtEDate)
            return txtEDate_KeyPress(static_cast<QKeyEvent *>(event));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DateRangeWindow::txtSDate_LostFocus()
{
    checkDateBox(m_txtSDate);
}

void DateRangeWindow::txtEDate_LostFocus()
{
    checkDateBox(m_txtEDate);
}

void DateRangeWindow::checkDateBox(QLineEdit *box)
{
    // Checked against today's date by default. A reformatted text replaces the box's text, while
    // an invalid one is left in place for the user to fix after the message.
    const DateRange::Checked checked = DateRange::checkDateText(box->text());
    if (checked.check == DateRange::Check::Reformatted)
        box->setText(checked.text);
    else if (checked.check == DateRange::Check::Invalid)
        Messages::show(invalidDateMessage());
}

bool DateRangeWindow::txtEDate_KeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves on like Tab instead of going into the box.
        focusNextChild();
        return true;
    }
    const QString typed = event->text();
    // Keys that type no character, or more than one, go to the box unchanged.
    if (typed.size() != 1)
        return false;
    quint16 KeyAscii = typed.at(0).unicode();
    // When UpperCaseKey leaves the character as it is, the box handles the key itself. Otherwise
    // the returned character is inserted in its place and the key is consumed.
    if (UpperCaseKey(KeyAscii) == typed.at(0).unicode())
        return false;
    m_txtEDate->insert(QString(QChar(KeyAscii)));
    return true;
}

std::optional<QDate> DateRangeWindow::dateOf(QLineEdit *box)
{
    // Unlike the check on leaving a box, this parses the text as it stands, without the six-digit
    // reformatting.
    const auto date = Dates::parse(box->text());
    if (!date) {
        // The engine would only fail on it later, with a less helpful word.
        Messages::show(invalidDateMessage());
        box->setFocus();
    }
    return date;
}

void DateRangeWindow::Command1_Click()
{
    // The empty checks come first so each gets its own message naming the start or the end. The
    // start box is checked and parsed before the end box, so the focus lands on the first bad one.
    if (m_txtSDate->text().isEmpty()) {
        Messages::show(QStringLiteral("Please enter a start date in the mm/dd/yy format"));
        m_txtSDate->setFocus();
        return;
    }
    if (m_txtEDate->text().isEmpty()) {
        Messages::show(QStringLiteral("Please enter a end date in the mm/dd/yy format"));
        m_txtEDate->setFocus();
        return;
    }
    const auto start = dateOf(m_txtSDate);
    if (!start)
        return;
    const auto end = dateOf(m_txtEDate);
    if (!end)
        return;
    // A start later than the end is passed on as typed: it selects nothing.
    ReportControl::Options options;
    // The subtitle shows the parsed dates as Dates::toText writes them, not the texts of the
    // boxes.
    options.subtitle =
        QStringLiteral("From %1 to %2").arg(Dates::toText(*start), Dates::toText(*end));
    ReportCommands::runReport(m_report1, m_settings.reportFile, m_settings.reportTitle,
                              DateRange::selectionFormula(*start, *end), options);
}
