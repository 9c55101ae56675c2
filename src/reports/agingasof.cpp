/*
 * Builds the window that asks for an aging day, the date each invoice is aged from and the upper
 * day limits of three columns, then runs either the aging report or the customer statements for
 * that choice. Both buttons go through choice(), which reads and checks every box. When a box is
 * not acceptable, choice() yields nothing, after a message and with the focus on the wrong box.
 * The window keeps the report control it was given and passes it on untouched to the report
 * commands.
 */
#include "reports/agingasof.h"

#include "data/dates.h"
#include "forms_common/formutils.h"
#include "forms_common/helppage.h"
#include "forms_common/messageservice.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The day box starts with `today` as Dates::toText writes it, so a caller can pass a fixed date.
// The column boxes start at 30, 60 and 90 days, and the invoice date is the checked basis.
AgingAsOfWindow::AgingAsOfWindow(ReportControl *report1, QWidget *parent, QDate today)
    : QWidget(parent), m_report1(report1)
{
    setObjectName(QStringLiteral("AgingAsOf"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("Enter the day to age the open invoices to. Invoices dated after it are "
                       "left out and payments dated after it are not counted."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    m_day = new QLineEdit(Dates::toText(today), this);
    m_day->setObjectName(QStringLiteral("txtAsOfDate"));
    m_day->setPlaceholderText(QStringLiteral("mm/dd/yy"));
    m_day->setMaximumWidth(110);
    form->addRow(QStringLiteral("&As of"), m_day);

    auto *basis = new QHBoxLayout;
    m_byInvoice = new QRadioButton(QStringLiteral("&Invoice date"), this);
    m_byInvoice->setObjectName(QStringLiteral("optInvDate"));
    m_byInvoice->setChecked(true);
    m_byDue = new QRadioButton(QStringLiteral("D&ue date"), this);
    m_byDue->setObjectName(QStringLiteral("optDueDate"));
    basis->addWidget(m_byInvoice);
    basis->addWidget(m_byDue);
    basis->addStretch();
    form->addRow(QStringLiteral("Age from"), basis);

    auto *edges = new QHBoxLayout;
    const int defaults[3] = {30, 60, 90};
    // Each box gets its own numbered names, txtDays1 to txtDays3 and "Column 1 up to days" to
    // "Column 3 up to days", the only thing telling the three boxes apart.
    for (int i = 0; i < 3; ++i) {
        m_edges[i] = new QLineEdit(QString::number(defaults[i]), this);
        m_edges[i]->setObjectName(QStringLiteral("txtDays%1").arg(i + 1));
        m_edges[i]->setMaximumWidth(50);
        m_edges[i]->setAccessibleName(QStringLiteral("Column %1 up to days").arg(i + 1));
        edges->addWidget(m_edges[i]);
    }
    edges->addWidget(new QLabel(QStringLiteral("days"), this));
    edges->addStretch();
    form->addRow(QStringLiteral("Columns up to"), edges);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *aging = new QPushButton(QStringLiteral("A&ging Report"), this);
    aging->setObjectName(QStringLiteral("cmdAging"));
    // Aging Report is the default button, so Enter in any box runs the aging report.
    aging->setDefault(true);
    auto *statements = new QPushButton(QStringLiteral("&Statements"), this);
    statements->setObjectName(QStringLiteral("cmdStatements"));
    buttons->addWidget(aging);
    buttons->addWidget(statements);
    layout->addLayout(buttons);
    connect(aging, &QPushButton::clicked, this, &AgingAsOfWindow::cmdAging_Click);
    connect(statements, &QPushButton::clicked, this, &AgingAsOfWindow::cmdStatements_Click);

    applyStandardWindow(this, false);
    setWindowTitle(QStringLiteral("Aging As Of"));
    setHelpPage(this, QStringLiteral("agingasof.html"));
    // The size is fixed at the layout's preferred size, widened to at least 380.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

AgingAsOfWindow::~AgingAsOfWindow() = default;

void AgingAsOfWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centred only on the first show, so a window the user moved, hidden and shown again stays
    // where it was put.
    if (!m_centred) {
        m_centred = true;
        centreFixedInFrame(this);
    }
}

std::optional<ReportCommands::AgingAsOf> AgingAsOfWindow::choice()
{
    // Surrounding spaces are dropped before parsing, and a day that does not parse stops here
    // before any column box is looked at.
    const auto day = Dates::parse(m_day->text().trimmed());
    if (!day) {
        Messages::show(QStringLiteral("Please enter a valid date in mm/dd/yy format!"));
        m_day->setFocus();
        return std::nullopt;
    }
    ReportCommands::AgingAsOf out;
    out.day = *day;
    out.byDueDate = m_byDue->isChecked();
    // Cleared so edges holds just the three box values, whatever an AgingAsOf starts with.
    out.edges.clear();
    // Starting from 0 makes the first box need at least 1, and each later box must beat the one
    // before. So 30, 60, 90 passes, while 30, 30, 90 stops at the second box with the focus there.
    int previous = 0;
    for (QLineEdit *box : m_edges) {
        bool ok = false;
        const int days = box->text().trimmed().toInt(&ok);
        // toInt fails on decimals and on text, so "45.5" or an empty box is refused just like a
        // number over 9999.
        if (!ok || days <= previous || days > 9999) {
            Messages::show(QStringLiteral("Please enter the days of the columns as whole numbers "
                                          "from 1 to 9999, each larger than the one before."));
            box->setFocus();
            return std::nullopt;
        }
        out.edges.push_back(days);
        previous = days;
    }
    return out;
}

void AgingAsOfWindow::cmdAging_Click()
{
    // Nothing runs when choice() refused a box; it has already told the user.
    if (const auto c = choice())
        ReportCommands::runAgingAsOf(m_report1, *c);
}

void AgingAsOfWindow::cmdStatements_Click()
{
    // The same checks as for the aging report; only the command run with the choice differs.
    if (const auto c = choice())
        ReportCommands::runStatementsAsOf(m_report1, *c);
}
