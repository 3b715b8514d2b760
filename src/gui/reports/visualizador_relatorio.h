#pragma once
// "Visualizando Relatório": the report preview. Pages appear as the layout produces
// them (the first is shown while the rest is still being laid out); the tool bar pages,
// zooms, prints and exports.
#include "reports/exportacao_relatorio.h"
#include "reports/motor_relatorio.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace kemst {

// One page drawn at a zoom, on white paper.
class VistaPagina : public QWidget {
    Q_OBJECT
public:
    explicit VistaPagina(QWidget *pai = nullptr);
    // Page indice (0-based) of doc; the document may still grow while it is shown.
    void definir(const DocumentoRelatorio *doc, int indice, double escala);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const DocumentoRelatorio *doc_ = nullptr;
    int indice_ = -1;
    double escala_ = 1; // screen pixels per point
};

class TfrmVisualizador : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVisualizador(QVector<SecaoRelatorio> secoes, QWidget *pai = nullptr);
    ~TfrmVisualizador() override;

    int paginaAtual() const { return atual_; }          // 1-based; 0 before the first page
    int quantidadePaginas() const { return int(doc_.paginas.size()); }
    int zoom() const { return zoom_; }
    bool layoutConcluido() const;
    // Lays out every remaining page now (printing and exporting need them all).
    void concluirLayout();
    const DocumentoRelatorio &documento() const { return doc_; }

    void irPara(int pagina);
    void aplicarZoom(int percentual);

protected:
    void showEvent(QShowEvent *ev) override;
    bool eventFilter(QObject *o, QEvent *ev) override;

private:
    void montarBarra();
    void proximoPasso();
    void paginaDisponivel();
    void atualizarNavegacao();
    void atualizarStatus();
    void atualizarBotoesZoom();
    void mostrar();
    void zoomPaginaInteira();
    void zoomLargura();
    void zoomDaCaixa();
    void exportar();
    void imprimir();
    double pixelsPorPonto() const;

    std::unique_ptr<Paginador> paginador_;
    DocumentoRelatorio doc_;
    int atual_ = 0;
    int zoom_ = 100;
    bool iniciado_ = false;

    QToolButton *btnInteira_ = nullptr, *btnLargura_ = nullptr, *btn100_ = nullptr;
    QComboBox *cmbZoom_ = nullptr;
    QToolButton *btnPrimeira_ = nullptr, *btnAnterior_ = nullptr, *btnProxima_ = nullptr, *btnUltima_ = nullptr;
    QToolButton *btnExportar_ = nullptr, *btnImprimir_ = nullptr;
    QPushButton *btnFechar_ = nullptr, *btnProximo_ = nullptr;
    QLabel *status_ = nullptr;
    QScrollArea *rolagem_ = nullptr;
    VistaPagina *vista_ = nullptr;
};

// ---- seams the tests answer in advance

// The save dialog of the export: file name and the chosen type; nothing when cancelled.
struct EscolhaExportacao {
    QString arquivo;
    TipoExportacao tipo;
};
void definirEscolhaExportacao(std::function<std::optional<EscolhaExportacao>(QWidget *)> f);
// The system's print dialog: true when confirmed.
void definirDialogoImpressao(std::function<bool(QPrinter &, QWidget *)> f);
// Whether a printer is installed (the system's list of printers is not empty). Without
// one, the program's own PDF output takes the printer's place: the preview and its
// exports work as ever, its print dialog offers the PDF file, and printing without the
// preview asks for a PDF file name (escolherArquivoPdf).
bool impressoraInstalada();
void definirImpressoraInstalada(std::function<bool()> f);
// The save dialog of printing into a PDF file (with ".pdf"; through escolherArquivo, which
// tests answer); empty when cancelled.
QString escolherArquivoPdf(QWidget *pai);
// Printing without the dialog goes to the default printer; a test may redirect it.
void definirPreparoImpressora(std::function<void(QPrinter &)> f);
void prepararImpressoraPadrao(QPrinter &impressora);

// Draws the pages de..ate (1-based, 0 = from the first / to the last) on the printer,
// copies times when the printer does not make the copies itself. Throws
// std::runtime_error when the printer cannot be started.
void imprimirDocumento(QPrinter &impressora, const DocumentoRelatorio &doc, int de = 0, int ate = 0);

} // namespace kemst
