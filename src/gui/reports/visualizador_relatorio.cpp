/*
 * Shows a report page by page while it is still being laid out, and prints or exports it.
 * TfrmVisualizador owns a Paginador and a DocumentoRelatorio: after the first show, proximoPasso
 * pulls pages into doc_ in short batches through zero-delay timers, and each new page passes
 * through paginaDisponivel, which updates zoom, buttons and status. VistaPagina keeps a pointer
 * into doc_ and draws one page scaled by zoom times screen pixels per point. Printing and
 * exporting first finish the layout; dialogs, the printer check and printer setup go through
 * replaceable hooks.
 */
#include "gui/reports/visualizador_relatorio.h"

#include "gui/comum/escolha_arquivos.h"

#include "gui/comum/caixas.h"
#include "storage/interacao.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace kemst {

namespace {

// Hooks kept in function-local statics, each empty until its definir* function sets it; an empty
// std::function tests false, so the callers below fall back to the real dialog or system query.
std::function<std::optional<EscolhaExportacao>(QWidget *)> &escolhaExportacao()
{
    static std::function<std::optional<EscolhaExportacao>(QWidget *)> f;
    return f;
}
std::function<bool(QPrinter &, QWidget *)> &dialogoImpressao()
{
    static std::function<bool(QPrinter &, QWidget *)> f;
    return f;
}
std::function<bool()> &funcaoImpressora()
{
    static std::function<bool()> f;
    return f;
}
std::function<void(QPrinter &)> &preparoImpressora()
{
    static std::function<void(QPrinter &)> f;
    return f;
}

// Without the hook, the save dialog lists every export type's filter and maps the chosen filter
// back to its type by position; a filter not found (indexOf gives -1) counts as the first type.
std::optional<EscolhaExportacao> escolherArquivo(QWidget *pai)
{
    if (escolhaExportacao())
        return escolhaExportacao()(pai);
    QStringList filtros;
    for (const auto &t : tiposExportacao())
        filtros << t.filtro;
    QString filtro = filtros.first();
    const QString nome =
        QFileDialog::getSaveFileName(pai, QStringLiteral("Exportar relatório"), QString(), filtros.join(QStringLiteral(";;")), &filtro);
    if (nome.isEmpty())
        return std::nullopt;
    const int i = std::max<int>(0, int(filtros.indexOf(filtro)));
    return EscolhaExportacao{nome, tiposExportacao().at(i).tipo};
}

// The small window shown while a report is exported: its bar moves 5 % every 100 ms and
// starts again at 1 % after reaching the end.
class JanelaExportando : public QDialog {
public:
    explicit JanelaExportando(QWidget *pai) : QDialog(pai)
    {
        setObjectName(QStringLiteral("frmExportando"));
        setWindowTitle(QStringLiteral(" Relatórios"));
        auto *l = new QVBoxLayout(this);
        l->addWidget(new QLabel(QStringLiteral("Exportando Relatório. Aguarde..."), this));
        barra_ = new QProgressBar(this);
        barra_->setRange(0, 100);
        barra_->setValue(1);
        l->addWidget(barra_);
        // From 1 the steps are 6, 11 … 96, then min caps the next one at 100, and the tick after
        // that goes back to 1.
        connect(&timer_, &QTimer::timeout, this, [this] {
            barra_->setValue(barra_->value() >= 100 ? 1 : std::min(100, barra_->value() + 5));
        });
        timer_.start(100);
    }

private:
    QProgressBar *barra_;
    QTimer timer_;
};

// The tool bar's own pictures: a whole page, a page between two arrows, "1:1" and a
// printer.
enum class Figura { PaginaInteira, Largura, Cem, Impressora };
// Drawn at 40×40 pixels on a transparent background; the tool bar shows icons at 20×20, so Qt
// scales them down.
QIcon figura(Figura f)
{
    QPixmap px(40, 40);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2.5));
    p.setBrush(Qt::white);
    switch (f) {
    case Figura::PaginaInteira:
        p.drawRect(QRectF(10, 3, 20, 34));
        for (int y = 10; y <= 28; y += 6)
            p.drawLine(QPointF(14, y), QPointF(26, y));
        break;
    case Figura::Largura:
        p.drawRect(QRectF(12, 3, 16, 34));
        p.setPen(QPen(QColor(0x1F, 0x4E, 0x79), 3));
        p.drawLine(QPointF(2, 20), QPointF(38, 20));
        p.drawLine(QPointF(2, 20), QPointF(8, 14));
        p.drawLine(QPointF(2, 20), QPointF(8, 26));
        p.drawLine(QPointF(38, 20), QPointF(32, 14));
        p.drawLine(QPointF(38, 20), QPointF(32, 26));
        break;
    case Figura::Cem: {
        QFont fonte = p.font();
        fonte.setPixelSize(17);
        fonte.setBold(true);
        p.setFont(fonte);
        p.drawText(QRectF(0, 0, 40, 40), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case Figura::Impressora:
        p.drawRect(QRectF(11, 3, 18, 12));
        p.setBrush(QColor(0x90, 0x90, 0x90));
        p.drawRoundedRect(QRectF(3, 14, 34, 16), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(11, 24, 18, 13));
        break;
    }
    return QIcon(px);
}

// Text appears beside the icon only when one is given; in this file only the export button gets
// one.
QToolButton *botaoBarra(QToolBar *barra, const QString &nome, const QString &dica, const QIcon &icone,
                        const QString &texto = QString())
{
    auto *b = new QToolButton(barra);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setIcon(icone);
    if (!texto.isEmpty()) {
        b->setText(texto);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    b->setAutoRaise(true);
    barra->addWidget(b);
    return b;
}

} // namespace

void definirEscolhaExportacao(std::function<std::optional<EscolhaExportacao>(QWidget *)> f)
{
    escolhaExportacao() = std::move(f);
}
void definirDialogoImpressao(std::function<bool(QPrinter &, QWidget *)> f) { dialogoImpressao() = std::move(f); }
bool impressoraInstalada()
{
    if (funcaoImpressora())
        return funcaoImpressora()();
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}
void definirImpressoraInstalada(std::function<bool()> f) { funcaoImpressora() = std::move(f); }
void definirPreparoImpressora(std::function<void(QPrinter &)> f) { preparoImpressora() = std::move(f); }
// Uses the escolherArquivo overload taking a PedidoArquivo, starting at Relatorio.pdf in the home
// folder and asking before overwriting; a cancelled dialog gives an empty string with no extension
// added.
QString escolherArquivoPdf(QWidget *pai)
{
    PedidoArquivo pedido;
    pedido.tipo = PedidoArquivo::Salvar;
    pedido.titulo = QStringLiteral("Imprimir em arquivo PDF");
    pedido.inicial = QDir::homePath() + QStringLiteral("/Relatorio.pdf");
    pedido.filtro = tiposExportacao().first().filtro;
    pedido.sufixo = QStringLiteral("pdf");
    pedido.confirmarSobrescrita = true;
    const QString nome = escolherArquivo(pai, pedido);
    return nome.isEmpty() ? QString() : nomeComExtensao(nome, TipoExportacao::Pdf);
}
// Without the hook nothing is changed, so the QPrinter keeps the system's default printer.
void prepararImpressoraPadrao(QPrinter &impressora)
{
    if (preparoImpressora())
        preparoImpressora()(impressora);
}

// Bounds are clamped to the document: with 5 pages, de = 3 and ate = 9 print pages 3 to 5, and de
// = ate = 0 print 1 to 5.
void imprimirDocumento(QPrinter &impressora, const DocumentoRelatorio &doc, int de, int ate)
{
    const int n = int(doc.paginas.size());
    const int primeira = de > 0 ? std::min(de, n) : 1;
    const int ultima = ate > 0 ? std::min(ate, n) : n;
    // Full-page mode puts the painter's origin at the corner of the paper rather than of its
    // printable area.
    impressora.setFullPage(true);
    QPainter p;
    if (!p.begin(&impressora))
        throw std::runtime_error("a impressora não pôde ser iniciada");
    // When the printer makes copies itself the pages are drawn once; otherwise the range is drawn
    // copyCount times, so 3 copies of pages 1–2 give sheets 1,2,1,2,1,2.
    const int copias = impressora.supportsMultipleCopies() ? 1 : std::max(1, impressora.copyCount());
    // Pages are in points (1/72 inch): at 600 dpi each point becomes 600 / 72 ≈ 8.33 device
    // pixels.
    const double escala = impressora.resolution() / 72.0;
    bool primeiraFolha = true;
    for (int c = 0; c < copias; ++c)
        for (int i = primeira; i <= ultima; ++i) {
            // begin() already opened the first sheet, so newPage comes before every page but the
            // first, across copies too.
            if (!primeiraFolha && !impressora.newPage())
                throw std::runtime_error("a impressora recusou uma nova página");
            primeiraFolha = false;
            // save/restore keep the scale from piling up: without them the second page would be
            // drawn at escala squared.
            p.save();
            p.scale(escala, escala);
            desenharPagina(p, doc.paginas[i - 1]);
            p.restore();
        }
    if (!p.end())
        throw std::runtime_error("a impressão não pôde ser concluída");
}

// ---- VistaPagina

VistaPagina::VistaPagina(QWidget *pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("vistaPagina"));
    // paintEvent fills the whole widget white itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The widget takes the page size times the scale, rounded up and at least 1 pixel: 595 × 842
// points at scale 1.5 gives 893 × 1263. doc must not be null and must outlive the view, which
// keeps only the pointer.
void VistaPagina::definir(const DocumentoRelatorio *doc, int indice, double escala)
{
    doc_ = doc;
    indice_ = indice;
    escala_ = escala;
    const QSizeF tamanho = doc->tamanho;
    setFixedSize(std::max(1, int(std::ceil(tamanho.width() * escala))), std::max(1, int(std::ceil(tamanho.height() * escala))));
    update();
}

void VistaPagina::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // Until definir names a valid page, or when the index falls outside the pages, the view stays
    // blank white.
    if (!doc_ || indice_ < 0 || indice_ >= doc_->paginas.size())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(escala_, escala_);
    desenharPagina(p, doc_->paginas[indice_]);
}

// ---- TfrmVisualizador

TfrmVisualizador::TfrmVisualizador(QVector<SecaoRelatorio> secoes, QWidget *pai)
    : QDialog(pai), paginador_(std::make_unique<Paginador>(std::move(secoes)))
{
    setObjectName(QStringLiteral("frmVisualizador"));
    setWindowTitle(QStringLiteral("Visualizando Relatório"));
    // mostrarOuImprimir keeps the dialog on the stack, so it must not delete itself when closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // The page size is known before any page is laid out, so the fit-to-page zooms work from the
    // start.
    doc_.tamanho = paginador_->tamanho();

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    montarBarra();
    rolagem_ = new QScrollArea(this);
    rolagem_->setObjectName(QStringLiteral("rolagem"));
    rolagem_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    rolagem_->setBackgroundRole(QPalette::Dark);
    vista_ = new VistaPagina(rolagem_);
    rolagem_->setWidget(vista_);
    l->addWidget(rolagem_, 1);
    auto *barraStatus = new QStatusBar(this);
    barraStatus->setSizeGripEnabled(false);
    status_ = new QLabel(QStringLiteral("Página"), barraStatus);
    status_->setObjectName(QStringLiteral("lblStatus"));
    barraStatus->addWidget(status_, 1);
    l->addWidget(barraStatus);
    resize(1000, 700);
    setWindowState(Qt::WindowMaximized);
}

TfrmVisualizador::~TfrmVisualizador() = default;

void TfrmVisualizador::montarBarra()
{
    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("barraVisualizador"));
    barra->setIconSize(QSize(20, 20));
    layout()->addWidget(barra);

    btnInteira_ = botaoBarra(barra, QStringLiteral("tbtnPaginaInteira"), QStringLiteral("Zoom de página inteira"),
                             figura(Figura::PaginaInteira));
    btnLargura_ = botaoBarra(barra, QStringLiteral("tbtnLargura"), QStringLiteral("Zoom na largura da página"),
                             figura(Figura::Largura));
    btn100_ = botaoBarra(barra, QStringLiteral("tbtnZoom100"), QStringLiteral("Zoom de 100%"), figura(Figura::Cem));
    // Checkable, but atualizarBotoesZoom unchecks both fit buttons on every zoom and checks the
    // 1:1 button only at 100 %.
    for (QToolButton *b : {btnInteira_, btnLargura_, btn100_})
        b->setCheckable(true);
    cmbZoom_ = new QComboBox(barra);
    cmbZoom_->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom_->setEditable(true);
    cmbZoom_->setInsertPolicy(QComboBox::NoInsert);
    cmbZoom_->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                        QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("250%"), QStringLiteral("300%")});
    cmbZoom_->setCompleter(nullptr); // "15" must stay 15, not become the entry "150%"
    cmbZoom_->setMinimumWidth(80);
    // the keys reach the combo (its box's focus proxy), which hands them to its box without
    // passing any filter of the box: the filter sits on both; the validator also covers pasting
    cmbZoom_->installEventFilter(this);
    cmbZoom_->lineEdit()->installEventFilter(this);
    cmbZoom_->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}%?")), cmbZoom_));
    barra->addWidget(cmbZoom_);
    barra->addSeparator();
    const auto padrao = [barra](QStyle::StandardPixmap i) { return barra->style()->standardIcon(i); };
    btnPrimeira_ = botaoBarra(barra, QStringLiteral("tbtnPrimeira"), QStringLiteral("Primeira página"), padrao(QStyle::SP_MediaSkipBackward));
    btnAnterior_ = botaoBarra(barra, QStringLiteral("tbtnAnterior"), QStringLiteral("Página anterior"), padrao(QStyle::SP_MediaSeekBackward));
    btnProxima_ = botaoBarra(barra, QStringLiteral("tbtnProxima"), QStringLiteral("Próxima página"), padrao(QStyle::SP_MediaSeekForward));
    btnUltima_ = botaoBarra(barra, QStringLiteral("tbtnUltima"), QStringLiteral("Última página"), padrao(QStyle::SP_MediaSkipForward));
    barra->addSeparator();
    btnExportar_ = botaoBarra(barra, QStringLiteral("tbtnExportar"), QStringLiteral("Exportar relatório"),
                              padrao(QStyle::SP_DialogSaveButton), QStringLiteral("&Enviar por e-mail"));
    btnImprimir_ = botaoBarra(barra, QStringLiteral("tbtnImprimir"), QStringLiteral("Imprimir"), figura(Figura::Impressora));
    barra->addSeparator();
    btnFechar_ = new QPushButton(QStringLiteral("&Fechar"), barra);
    btnFechar_->setObjectName(QStringLiteral("btnFechar"));
    btnFechar_->setAutoDefault(false);
    barra->addWidget(btnFechar_);
    btnProximo_ = new QPushButton(QStringLiteral("&Próximo >>"), barra);
    btnProximo_->setObjectName(QStringLiteral("btnProximo"));
    btnProximo_->setAutoDefault(false);
    barra->addWidget(btnProximo_);

    for (QToolButton *b : {btnPrimeira_, btnAnterior_, btnProxima_, btnUltima_})
        b->setEnabled(false);

    connect(btnInteira_, &QToolButton::clicked, this, &TfrmVisualizador::zoomPaginaInteira);
    connect(btnLargura_, &QToolButton::clicked, this, &TfrmVisualizador::zoomLargura);
    // The combo is set to the 100% entry by its text so the box shows the new zoom.
    connect(btn100_, &QToolButton::clicked, this, [this] {
        aplicarZoom(100);
        cmbZoom_->setCurrentIndex(cmbZoom_->findText(QStringLiteral("100%")));
    });
    connect(cmbZoom_, &QComboBox::activated, this, [this](int i) {
        const QString t = cmbZoom_->itemText(i);
        aplicarZoom(t.left(t.size() - 1).toInt());
    });
    connect(btnPrimeira_, &QToolButton::clicked, this, [this] { irPara(1); });
    connect(btnAnterior_, &QToolButton::clicked, this, [this] { irPara(atual_ - 1); });
    connect(btnProxima_, &QToolButton::clicked, this, [this] { irPara(atual_ + 1); });
    connect(btnUltima_, &QToolButton::clicked, this, [this] {
        // Lays out everything first, so Última reaches the real last page rather than the last one
        // produced so far.
        concluirLayout();
        irPara(quantidadePaginas());
    });
    connect(btnProximo_, &QPushButton::clicked, this, [this] {
        // Próximo closes the preview only on the last page once layout has finished; before that
        // it just advances.
        if (layoutConcluido() && atual_ >= quantidadePaginas())
            close();
        else
            irPara(atual_ + 1);
    });
    connect(btnFechar_, &QPushButton::clicked, this, &QDialog::close);
    connect(btnExportar_, &QToolButton::clicked, this, &TfrmVisualizador::exportar);
    connect(btnImprimir_, &QToolButton::clicked, this, &TfrmVisualizador::imprimir);
}

void TfrmVisualizador::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    if (!iniciado_) {
        iniciado_ = true;
        // Only the first show starts the layout, and the zero-delay timer lets the window appear
        // before the first page is computed.
        QTimer::singleShot(0, this, &TfrmVisualizador::proximoPasso);
    }
}

bool TfrmVisualizador::layoutConcluido() const { return paginador_->concluido(); }

// Lays out pages for about 30 ms (only the first page the first time, so it shows at
// once), then lets the window breathe and continues.
void TfrmVisualizador::proximoPasso()
{
    QElapsedTimer t;
    t.start();
    const bool primeira = doc_.paginas.isEmpty();
    // The time is checked only between pages, so a batch ends after the first page that finishes
    // past 30 ms.
    while (!paginador_->concluido() && (primeira ? doc_.paginas.isEmpty() : t.elapsed() < 30)) {
        doc_.paginas.push_back(paginador_->proximaPagina());
        paginaDisponivel();
    }
    // Rescheduling through the event loop keeps the window responsive between batches; once the
    // paginador is done, the chain stops.
    if (!paginador_->concluido())
        QTimer::singleShot(0, this, &TfrmVisualizador::proximoPasso);
}

// Runs synchronously without returning to the event loop; a proximoPasso still queued then finds
// the paginador done and adds nothing.
void TfrmVisualizador::concluirLayout()
{
    while (!paginador_->concluido()) {
        doc_.paginas.push_back(paginador_->proximaPagina());
        paginaDisponivel();
    }
}

void TfrmVisualizador::paginaDisponivel()
{
    // Each new page puts the zoom back to 100 % and the combo on its 100% entry, redrawing the
    // current page only if the zoom was different.
    const bool outroZoom = zoom_ != 100;
    zoom_ = 100;
    cmbZoom_->setCurrentIndex(cmbZoom_->findText(QStringLiteral("100%")));
    atualizarBotoesZoom();
    if (outroZoom)
        mostrar();
    if (atual_ == 0) {
        atual_ = 1;
        mostrar();
    } else if (quantidadePaginas() == 1) {
        mostrar();
    }
    // Only enables forward navigation here; disabling is left to atualizarNavegacao when the user
    // moves.
    if (quantidadePaginas() > 1 && atual_ < quantidadePaginas()) {
        btnProxima_->setEnabled(true);
        btnUltima_->setEnabled(true);
    }
    atualizarStatus();
}

void TfrmVisualizador::irPara(int pagina)
{
    // Page numbers outside 1..quantidadePaginas are ignored, leaving the page and buttons as they
    // were.
    if (pagina < 1 || pagina > quantidadePaginas())
        return;
    atual_ = pagina;
    atualizarNavegacao();
    atualizarStatus();
    mostrar();
}

void TfrmVisualizador::atualizarNavegacao()
{
    const bool inicio = atual_ <= 1;
    // The last page laid out so far does not count as the end while layout continues, so Próxima
    // and Última stay enabled there.
    const bool fim = atual_ >= quantidadePaginas() && layoutConcluido();
    btnPrimeira_->setEnabled(!inicio);
    btnAnterior_->setEnabled(!inicio);
    btnProxima_->setEnabled(!fim);
    btnUltima_->setEnabled(!fim);
}

void TfrmVisualizador::atualizarStatus()
{
    // 0 means no page yet, so only "Página" shows; otherwise e.g. "Página 2 de 7", the count
    // growing during layout.
    if (atual_ == 0)
        status_->setText(QStringLiteral("Página"));
    else
        status_->setText(QStringLiteral("Página ") + QString::number(atual_) + QStringLiteral(" de ") +
                         QString::number(quantidadePaginas()));
}

void TfrmVisualizador::atualizarBotoesZoom()
{
    btn100_->setChecked(zoom_ == 100);
    btnInteira_->setChecked(false);
    btnLargura_->setChecked(false);
}

double TfrmVisualizador::pixelsPorPonto() const { return logicalDpiX() / 72.0; }

void TfrmVisualizador::mostrar()
{
    if (atual_ < 1 || atual_ > quantidadePaginas())
        return;
    // Scale = zoom × pixels per point: zoom 150 at 96 dpi gives 1.5 × 1.33 = 2.0 pixels per point.
    vista_->definir(&doc_, atual_ - 1, zoom_ / 100.0 * pixelsPorPonto());
}

void TfrmVisualizador::aplicarZoom(int percentual)
{
    // Zero or negative values change nothing; larger ones are capped at 1000 %.
    if (percentual <= 0)
        return;
    zoom_ = std::min(percentual, 1000);
    atualizarBotoesZoom();
    mostrar();
}

void TfrmVisualizador::zoomPaginaInteira()
{
    const QSize area = rolagem_->viewport()->size();
    // The tighter fit wins: an 800 × 600 viewport and a 595 × 842 point page at 1.33 px/pt give
    // min(800/793, 600/1123) ≈ 0.53, so 53 %.
    const double z = std::min(area.width() / (doc_.tamanho.width() * pixelsPorPonto()),
                              area.height() / (doc_.tamanho.height() * pixelsPorPonto()));
    aplicarZoom(std::max(1, int(z * 100)));
    // A fitted zoom is rarely a list entry, so the combo shows no entry and empty text.
    cmbZoom_->setCurrentIndex(-1);
    cmbZoom_->setEditText(QString());
}

void TfrmVisualizador::zoomLargura()
{
    // The vertical scroll bar's width is kept free so the page still fits once the bar appears:
    // viewport 817, bar 17, page 793 px give 100 %.
    const int largura = rolagem_->viewport()->width() - rolagem_->verticalScrollBar()->sizeHint().width();
    aplicarZoom(std::max(1, int(largura / (doc_.tamanho.width() * pixelsPorPonto()) * 100)));
    cmbZoom_->setCurrentIndex(-1);
    cmbZoom_->setEditText(QString());
}

void TfrmVisualizador::zoomDaCaixa()
{
    QString t = cmbZoom_->currentText();
    bool ok = false;
    // Tried as a number, then without its last character: "75" and "75%" both give 75; unparsable
    // text keeps the zoom. The box then shows the zoom in force, so "5000" becomes "1000%".
    int z = t.toInt(&ok);
    if (!ok) {
        t.chop(1);
        z = t.toInt(&ok);
    }
    if (ok)
        aplicarZoom(z);
    cmbZoom_->setEditText(QString::number(zoom_) + u'%');
}

bool TfrmVisualizador::eventFilter(QObject *o, QEvent *ev)
{
    if ((o == cmbZoom_ || o == cmbZoom_->lineEdit()) && ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            zoomDaCaixa();
            return true;
        }
        // backspace, and the arrows that walk the list of zooms
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)
            return false;
        // moving, deleting and the editing shortcuts type nothing (a paste meets the validator)
        if (k->text().isEmpty() || (k->modifiers() & Qt::ControlModifier) || k->key() == Qt::Key_Delete)
            return false;
        const QString t = k->text();
        // Only a single ASCII digit is typed through; a typed '%', letters and digits of other
        // scripts are refused, while the validator still accepts a pasted '%'.
        if (t.size() == 1 && t[0].isDigit() && t[0].unicode() < 128)
            return false;
        return true; // anything else is refused
    }
    return QDialog::eventFilter(o, ev);
}

void TfrmVisualizador::exportar()
{
    // The file is chosen first; cancelling does nothing, not even finishing the layout.
    const auto escolha = escolherArquivo(this);
    if (!escolha)
        return;
    concluirLayout();
    JanelaExportando janela(this);
    // processEvents runs once so the progress window is painted before the export runs in this
    // thread.
    janela.show();
    QApplication::processEvents();
    const QString arquivo = nomeComExtensao(escolha->arquivo, escolha->tipo);
    try {
        // Any std::exception becomes an error box naming the file; the exception's own text is not
        // shown.
        exportarRelatorio(doc_, escolha->tipo, arquivo);
    } catch (const std::exception &) {
        janela.close();
        interacaoJanelas().erro(QStringLiteral("Erro"),
                                QStringLiteral("Erro ao exportar arquivo.\r\rNão foi possível exportar para  ") + arquivo +
                                    QStringLiteral("\r") +
                                    QStringLiteral("Verifique se o caminho é válido e se há restrições para gravação de "
                                                   "arquivos.   "));
        return;
    }
    janela.close();
    interacaoJanelas().informacao(QStringLiteral("Informação"),
                                  QStringLiteral("Relatório exportado com sucesso.     \r\rArquivo criado em  ") + arquivo +
                                      QStringLiteral("     "));
}

void TfrmVisualizador::imprimir()
{
    concluirLayout();
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setFromTo(0, 0);
    if (!impressoraInstalada()) {
        // No printer: the print dialog offers its PDF file, which plays the part of the
        // PDF printer every Windows machine has.
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(QDir::homePath() + QStringLiteral("/Relatorio.pdf"));
    }
    bool confirmado;
    if (dialogoImpressao()) {
        confirmado = dialogoImpressao()(impressora, this);
    } else {
        QPrintDialog d(&impressora, this);
        d.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile |
                     QAbstractPrintDialog::PrintShowPageSize);
        // Layout is already complete here, so the range the dialog allows runs to the final page
        // count.
        d.setMinMax(1, quantidadePaginas());
        confirmado = d.exec() == QDialog::Accepted;
    }
    if (!confirmado)
        return;
    try {
        // Only an explicit page range is passed on; any other choice prints every page (0, 0).
        const bool faixa = impressora.printRange() == QPrinter::PageRange;
        imprimirDocumento(impressora, doc_, faixa ? impressora.fromPage() : 0, faixa ? impressora.toPage() : 0);
    } catch (const std::exception &e) {
        interacaoJanelas().mensagem(QStringLiteral("Erro"),
                                    QStringLiteral("Não foi possível concluir a impressão: \r\r") + QString::fromUtf8(e.what()),
                                    Icone::Aviso);
    }
}

} // namespace kemst
