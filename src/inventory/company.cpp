/*
 * Edits the single company record: the details in nine line boxes plus a logo picture stored as
 * Base64 PNG text. The constructor builds the toolbar and logo row, then calls Form_Load, which
 * starts in add mode and switches to edit mode once CompanyStore returns a record. The visibility
 * of the Add action is the shared flag telling the other methods whether a record exists yet. Add
 * and Edit read the boxes in Text1 order, and the state box is upper-cased whenever a box loses
 * the focus and before either toolbar action runs.
 */
#include "inventory/company.h"

#include "data/companystore.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/schema.h"
#include "data/session.h"
#include "forms_common/formtoolbar.h"
#include "forms_common/formutils.h"
#include "forms_common/helppage.h"
#include "forms_common/messageservice.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>

// boxTexts() and stored->value(i) pair box i with store field i, so the two counts must stay
// equal.
static_assert(Company::BoxCount == CompanyStore::FieldCount);

// setAddMode uses m_add and m_edit, and showLogo uses m_logo and m_removeLogo, so the toolbar and
// the logo widgets must exist before Form_Load runs.
Company::Company(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    ui.setupUi(this);
    Text1 = {ui.Text1_0, ui.Text1_1, ui.Text1_2, ui.Text1_3, ui.Text1_4,
             ui.Text1_5, ui.Text1_6, ui.Text1_7, ui.Text1_8};
    makeToolbar();
    for (QLineEdit *box : Text1)
        box->installEventFilter(this);
    connect(Toolbar1, &QToolBar::actionTriggered, this, &Company::Toolbar1_ButtonClick);

    // The logo printed on invoices and statements.
    auto *logoRow = new QHBoxLayout;
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("imgLogo"));
    m_logo->setFixedSize(160, 60);
    m_logo->setFrameShape(QFrame::StyledPanel);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logoButton = new QPushButton(QStringLiteral("Logo..."), this);
    m_logoButton->setObjectName(QStringLiteral("cmdLogo"));
    m_removeLogo = new QPushButton(QStringLiteral("Remove Logo"), this);
    m_removeLogo->setObjectName(QStringLiteral("cmdRemoveLogo"));
    logoRow->addWidget(m_logo);
    logoRow->addWidget(m_logoButton);
    logoRow->addWidget(m_removeLogo);
    logoRow->addStretch();
    ui.mainLayout->addLayout(logoRow);
    connect(m_logoButton, &QPushButton::clicked, this, &Company::chooseLogo);
    connect(m_removeLogo, &QPushButton::clicked, this, &Company::removeLogo);
    // This is the default chooser; setLogoFileChooser replaces it, so chooseLogo can run in tests
    // without opening a dialog.
    m_chooseLogo = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Company Logo"),
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
            QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    };
    Form_Load();
}

// Either an empty string or text that does not decode to a PNG leaves a null pixmap, which shows
// "No logo" and disables Remove Logo.
void Company::showLogo(const QString &pngBase64)
{
    QPixmap picture;
    if (!pngBase64.isEmpty())
        picture.loadFromData(QByteArray::fromBase64(pngBase64.toLatin1()), "PNG");
    if (picture.isNull()) {
        m_logo->setPixmap(QPixmap());
        m_logo->setText(QStringLiteral("No logo"));
    } else {
        m_logo->setPixmap(
            picture.scaled(m_logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    m_removeLogo->setEnabled(!picture.isNull());
}

void Company::chooseLogo()
{
    // A visible Add action means no company record has been stored yet, so there is nothing for
    // setLogo to write to.
    if (m_add->isVisible()) {
        Messages::show(QStringLiteral("Please add the company's details first, then choose its "
                                      "logo."));
        return;
    }
    const QString path = m_chooseLogo();
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        Messages::show(QStringLiteral("The file %1 could not be read as a picture (%2). Please "
                                      "choose a PNG, JPEG, BMP or GIF file.")
                           .arg(QDir::toNativeSeparators(path), reader.errorString()),
                       MessageService::Icon::Warning);
        return;
    }
    // Large enough for print, small enough to keep the file small.
    if (image.width() > 600 || image.height() > 300)
        image = image.scaled(600, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // For example, a 1200 x 400 picture is scaled to 600 x 200 before it gets here; it is then
    // encoded as PNG and Base64, which is about a third larger than the PNG bytes.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString encoded = QString::fromLatin1(png.toBase64());
    // The limit applies to the Base64 text, since that text is the form in which the logo is
    // stored.
    if (encoded.size() > Schema::LogoSize) {
        Messages::show(QStringLiteral("This picture is too large to store as the logo. Please "
                                      "choose a smaller or simpler picture."),
                       MessageService::Icon::Warning);
        return;
    }
    try {
        if (!CompanyStore(m_session).setLogo(encoded)) {
            Messages::show(QStringLiteral("The company record is gone; the logo was not "
                                          "stored. Please add the company's details again."));
            return;
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The logo could not be stored."), e);
        return;
    }
    // The logo is shown only after the store accepts it, so the label always matches what is
    // stored.
    showLogo(encoded);
}

void Company::removeLogo()
{
    try {
        // Storing an empty string is how the logo is removed; showLogo then shows "No logo" again.
        CompanyStore(m_session).setLogo(QString());
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The logo could not be removed."), e);
        return;
    }
    showLogo(QString());
}

void Company::makeToolbar()
{
    // The first string of each entry is the key that toolbarKey looks up and that
    // Toolbar1_ButtonClick compares, so these keys must stay the same in all three places.
    Toolbar1 = makeFormToolbar(
        this,
        {{QStringLiteral("Add"), QStringLiteral("Add Company"), QStyle::SP_FileDialogNewFolder},
         {QStringLiteral("Edit"), QStringLiteral("Edit"), QStyle::SP_DialogSaveButton}});
    m_add = toolbarKey(Toolbar1, QStringLiteral("Add"));
    m_edit = toolbarKey(Toolbar1, QStringLiteral("Edit"));
    ui.mainLayout->insertWidget(0, Toolbar1);
}

void Company::Form_Load()
{
    WaitCursor wait;
    applyStandardWindow(this);
    setHelpPage(this, QStringLiteral("company.html"));
    setWindowTitle(QStringLiteral("Setup Company"));
    // The post date starts as today; AddCompany parses it only when the record is first stored.
    ui.txtPostDate->setText(Dates::toText(QDate::currentDate()));
    setAddMode(true);
    showLogo(QString());
    // If reading fails, the window stays in add mode with empty boxes and no logo.
    try {
        if (const auto stored = CompanyStore(m_session).load()) {
            setAddMode(false);
            for (int i = 0; i < BoxCount; ++i)
                Text1[size_t(i)]->setText(stored->value(i));
            showLogo(CompanyStore(m_session).logo());
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The company information could not be read."), e);
    }
}

bool Company::eventFilter(QObject *watched, QEvent *event)
{
    // A focus-in selects the box's text, and a real focus-out upper-cases the state box.
    const bool in = event->type() == QEvent::FocusIn;
    // A message box taking over the screen is not the user leaving a box.
    const bool out = event->type() == QEvent::FocusOut &&
                     static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason &&
                     static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason;
    if (in || out) {
        for (int i = 0; i < BoxCount; ++i) {
            if (watched != Text1[size_t(i)])
                continue;
            if (in)
                Text1_GotFocus(i);
            else
                Text1_LostFocus(i);
        }
    }
    // The event is still passed on, so each box handles its own focus change as usual.
    return QWidget::eventFilter(watched, event);
}

void Company::Text1_GotFocus(int Index)
{
    SelectAllText(Text1[size_t(Index)]);
}

void Company::Text1_LostFocus(int Index)
{
    Q_UNUSED(Index); // whichever box it was, the state is upper-cased
    upperCaseState();
}

void Company::upperCaseState()
{
    QLineEdit *state = Text1[StateBox];
    const QString upper = state->text().toUpper();
    // For example, "ny" becomes "NY"; text that is already upper case is not set again, so the
    // box's cursor is left where it was.
    if (upper != state->text())
        state->setText(upper);
}

QStringList Company::boxTexts() const
{
    QStringList texts;
    for (const QLineEdit *box : Text1)
        texts << box->text();
    return texts;
}

void Company::setAddMode(bool add)
{
    m_add->setVisible(add);
    m_edit->setVisible(!add);
}

void Company::Toolbar1_ButtonClick(QAction *Button)
{
    // A toolbar button does not take the focus, so the state may not have
    // been upper-cased yet; the record always keeps it upper-cased.
    upperCaseState();
    const QString key = Button->objectName();
    if (key == QLatin1String("Add"))
        AddCompany();
    else if (key == QLatin1String("Edit"))
        EditCompany();
}

void Company::AddCompany()
{
    const auto postDate = Dates::parse(ui.txtPostDate->text());
    if (!postDate) {
        Messages::show(QStringLiteral("Please enter the Post Date as mm/dd/yy."));
        ui.txtPostDate->setFocus();
        return;
    }
    try {
        // Both outcomes switch to edit mode, because either way a record now exists.
        switch (CompanyStore(m_session).add(boxTexts(), *postDate)) {
        case CompanyStore::AddResult::Added:
            Messages::show(QStringLiteral("Company information has been added to the Database."));
            setAddMode(false);
            break;
        case CompanyStore::AddResult::AlreadyExists:
            // Another copy of the program stored the record meanwhile: the
            // table keeps one record, and these details can go in with Edit.
            Messages::show(QStringLiteral("Company information is already in the Database; nothing "
                                          "was added. Press Edit to save these details over it."));
            setAddMode(false);
            break;
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The company information could not be saved."), e);
    }
}

void Company::EditCompany()
{
    try {
        // A false result means no record was there to update, so the window goes back to add mode
        // and offers Add.
        if (CompanyStore(m_session).update(boxTexts())) {
            Messages::show(QStringLiteral("The changes have been saved to the Database."));
        } else {
            Messages::show(QStringLiteral("The company information is no longer in the Database; "
                                          "nothing was saved. Press Add to store these details."));
            setAddMode(true);
        }
    } catch (const DbError &e) {
        Messages::showError(QStringLiteral("The company information could not be saved."), e);
    }
}
