/*
 * Builds a fixed-size dialog that shows the program icon, title, version, a one-line description
 * and the path of the database file in use. These sit on a two-column grid, with an OK button that
 * accepts the dialog. The dialog deletes itself when closed, so any holder of a pointer to it sees
 * the dialog destroyed after that.
 */
#include "app/aboutwindow.h"

#include "data/programdir.h"
#include "forms_common/formutils.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>

AboutWindow::AboutWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Freed on close, so each later opening needs a new dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Quorvo"));
    setWindowIcon(programIcon());

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picIcon"));
    picture->setPixmap(programIcon().pixmap(40, 40));
    auto *title = new QLabel(QStringLiteral("Quorvo"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    // The title font is 1.8 times the label's default size; for example, 9 pt becomes 16.2 pt.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    title->setFont(big);
    auto *version = new QLabel(QStringLiteral("Version 3.6"), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto *description = new QLabel(
        QStringLiteral("Invoices, payments, customers and inventory for a small business."), this);
    description->setObjectName(QStringLiteral("lblDescription"));
    description->setWordWrap(true);
    // Which books this copy of the program works on: a portable copy, the
    // user's data folder and --database all look alike otherwise.
    auto *database = new QLabel(QStringLiteral("Database file:\n") +
                                    QDir::toNativeSeparators(ProgramDir::databasePath()),
                                this);
    database->setObjectName(QStringLiteral("lblDatabase"));
    database->setWordWrap(true);
    // Selectable so the path can be copied, though not edited.
    database->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("cmdOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *grid = new QGridLayout(this);
    // The icon spans rows 0 to 2, beside the title, version and description.
    grid->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(title, 0, 1);
    grid->addWidget(version, 1, 1);
    grid->addWidget(description, 2, 1);
    grid->addWidget(database, 3, 1);
    grid->addWidget(buttons, 4, 0, 1, 2);
    // Column 1 takes all extra width, so the icon column stays as narrow as its pixmap.
    grid->setColumnStretch(1, 1);
    // Fixed to the layout's preferred size but at least 420 pixels wide; a 380 x 200 size hint
    // becomes 420 x 200, with the height kept from the hint.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}
