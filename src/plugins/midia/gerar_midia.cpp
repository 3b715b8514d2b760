// GerarMidiaQXD: see gerar_midia.h for the contract and the file format.
#include "gerar_midia.h"

#include <sodium.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char *Manifesto = "MANIFESTO.TXT";
constexpr const char *Comprovante = "compkst.txt";
constexpr const char *Formato = "KEMST-QXD 1";
constexpr const char *SufixoTexto = ",txt,1";
constexpr size_t TamanhoErro = 255;

struct Falha {
    std::string texto; // UTF-8
};

// UTF-8 → Windows-1252 for the error buffer (the messages use Latin-1 letters only).
std::string para1252(const std::string &utf8)
{
    std::string r;
    for (size_t k = 0; k < utf8.size(); ++k) {
        const auto c = static_cast<unsigned char>(utf8[k]);
        if (c < 0x80) {
            r += char(c);
        } else if ((c & 0xE0) == 0xC0 && k + 1 < utf8.size()) {
            const unsigned v = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[k + 1]) & 0x3Fu);
            r += v <= 0xFF ? char(v) : '?';
            ++k;
        } else {
            r += '?';
            while (k + 1 < utf8.size() && (static_cast<unsigned char>(utf8[k + 1]) & 0xC0) == 0x80)
                ++k;
        }
    }
    return r;
}

void escreverErro(char *erro, const std::string &utf8)
{
    if (!erro)
        return;
    const std::string t = para1252(utf8);
    const size_t n = std::min(t.size(), TamanhoErro - 1);
    std::memcpy(erro, t.data(), n);
    erro[n] = '\0';
}

std::string texto(const char *p, const char *nome)
{
    if (!p)
        throw Falha{std::string("Parâmetro ausente: ") + nome + "."};
    return p;
}

bool imprimiveis(const std::string &t, size_t tamanho)
{
    if (t.size() != tamanho)
        return false;
    for (unsigned char c : t)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

bool digitos(const std::string &t, size_t minimo, size_t maximo)
{
    if (t.size() < minimo || t.size() > maximo)
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string lerArquivo(const std::string &caminho, const char *papel)
{
    std::ifstream f(caminho, std::ios::binary);
    if (!f)
        throw Falha{std::string("Não foi possível abrir o ") + papel + ": " + caminho};
    std::ostringstream s;
    s << f.rdbuf();
    if (f.bad())
        throw Falha{std::string("Não foi possível ler o ") + papel + ": " + caminho};
    return s.str();
}

std::string nomeBase(const std::string &caminho)
{
    const size_t p = caminho.find_last_of("/\\");
    return p == std::string::npos ? caminho : caminho.substr(p + 1);
}

std::string hex(const unsigned char *b, size_t n)
{
    std::string r(n * 2 + 1, '\0');
    sodium_bin2hex(r.data(), r.size(), b, n);
    r.resize(n * 2);
    return r;
}

std::string sha256(const std::string &dados)
{
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char *>(dados.data()), dados.size());
    return hex(h, sizeof h);
}

void hmac(unsigned char (&saida)[crypto_auth_hmacsha256_BYTES], const std::string &chave, const std::string &dados)
{
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char *>(chave.data()), chave.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char *>(dados.data()), dados.size());
    crypto_auth_hmacsha256_final(&st, saida);
    sodium_memzero(&st, sizeof st);
}

std::string erroZip(zip_error_t *e)
{
    const std::string t = zip_error_strerror(e);
    zip_error_fini(e);
    return t;
}

void adicionar(zip_t *z, const std::string &nome, const std::string &dados)
{
    zip_source_t *s = zip_source_buffer(z, dados.data(), dados.size(), 0);
    if (!s || zip_file_add(z, nome.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) < 0) {
        if (s)
            zip_source_free(s);
        throw Falha{std::string("Não foi possível incluir ") + nome + " no arquivo de transmissão: " + zip_strerror(z)};
    }
}

void gerar(const char *a1, const char *a2, const char *a3, const char *a4, const char *a5, const char *a6, const char *a7,
           const char *a8, const char *a9, const char *a10, const char *a11, const char *a12, const char *a13,
           const char *a14)
{
    std::string textoArg = texto(a1, "1");
    const std::string midia = texto(a2, "2");
    const std::string comprovante = texto(a3, "3");
    const std::string cliente = texto(a4, "4"), sistema = texto(a5, "5"), descricao = texto(a6, "6");
    const std::string acesso = texto(a7, "7"), layout = texto(a8, "8");
    const std::string vMaior = texto(a9, "9"), vMenor = texto(a10, "10"), vRelease = texto(a11, "11");
    const std::string uf = texto(a12, "12"), periodo = texto(a13, "13"), chave = texto(a14, "14");

    const size_t nSufixo = std::strlen(SufixoTexto);
    if (textoArg.size() <= nSufixo || textoArg.compare(textoArg.size() - nSufixo, nSufixo, SufixoTexto) != 0)
        throw Falha{"O primeiro parâmetro deve ser o caminho do texto da KEM-ST seguido de \",txt,1\"."};
    const std::string caminhoTexto = textoArg.substr(0, textoArg.size() - nSufixo);
    if (midia.empty())
        throw Falha{"O caminho do arquivo de transmissão não foi informado."};
    if (sistema != "KEMST03" || layout != "01")
        throw Falha{"Sistema ou layout não suportado: " + sistema + " " + layout + "."};
    if (!imprimiveis(acesso, 10))
        throw Falha{"O texto de acesso deve ter 10 caracteres imprimíveis."};
    if (!imprimiveis(chave, 18))
        throw Falha{"A chave deve ter 18 caracteres imprimíveis."};
    if (!digitos(vMaior, 1, 5) || !digitos(vMenor, 1, 5) || !digitos(vRelease, 1, 5))
        throw Falha{"Versão do programa inválida."};
    if (uf.size() != 2 || !std::isupper(static_cast<unsigned char>(uf[0])) || !std::isupper(static_cast<unsigned char>(uf[1])))
        throw Falha{"UF inválida: " + uf + "."};
    if (!digitos(periodo, 6, 6) || periodo.compare(0, 2, "01") < 0 || periodo.compare(0, 2, "12") > 0)
        throw Falha{"Período inválido: " + periodo + "."};

    const std::string declaracao = lerArquivo(caminhoTexto, "texto da KEM-ST");
    const std::string recibo = lerArquivo(comprovante, "comprovante");
    if (declaracao.empty())
        throw Falha{"O texto da KEM-ST está vazio: " + caminhoTexto};
    const std::string nomeTexto = nomeBase(caminhoTexto);

    std::string m;
    m += std::string("formato=") + Formato + "\r\n";
    m += "cliente=" + cliente + "\r\n";
    m += "sistema=" + sistema + "\r\n";
    m += "descricao=" + descricao + "\r\n";
    m += "layout=" + layout + "\r\n";
    m += "versao=" + vMaior + "." + vMenor + "." + vRelease + "\r\n";
    m += "uf=" + uf + "\r\n";
    m += "periodo=" + periodo + "\r\n";
    m += "declaracao=" + nomeTexto + ";" + std::to_string(declaracao.size()) + ";" + sha256(declaracao) + "\r\n";
    m += std::string("comprovante=") + Comprovante + ";" + std::to_string(recibo.size()) + ";" + sha256(recibo) + "\r\n";
    unsigned char selo[crypto_auth_hmacsha256_BYTES];
    hmac(selo, chave, m);
    m += "hmac-sha256=" + hex(selo, sizeof selo) + "\r\n";

    int codigo = 0;
    zip_t *z = zip_open(midia.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, codigo);
        throw Falha{"Não foi possível criar o arquivo de transmissão " + midia + ": " + erroZip(&e)};
    }
    try {
        adicionar(z, nomeTexto, declaracao);
        adicionar(z, Comprovante, recibo);
        adicionar(z, Manifesto, m);
    } catch (...) {
        zip_discard(z);
        throw;
    }
    if (zip_close(z) < 0) {
        const std::string t = zip_strerror(z);
        zip_discard(z);
        throw Falha{"Não foi possível gravar o arquivo de transmissão " + midia + ": " + t};
    }
}

std::string lerEntrada(zip_t *z, const std::string &nome)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, nome.c_str(), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
        throw Falha{"O arquivo de transmissão não contém " + nome + "."};
    zip_file_t *f = zip_fopen(z, nome.c_str(), 0);
    if (!f)
        throw Falha{"Não foi possível ler " + nome + ": " + zip_strerror(z)};
    std::string dados(st.size, '\0');
    const zip_int64_t lidos = zip_fread(f, dados.data(), st.size);
    zip_fclose(f);
    if (lidos < 0 || zip_uint64_t(lidos) != st.size)
        throw Falha{"Não foi possível ler " + nome + "."};
    return dados;
}

void conferirEntrada(zip_t *z, const std::string &valor)
{
    const size_t p1 = valor.find(';');
    const size_t p2 = valor.find(';', p1 == std::string::npos ? p1 : p1 + 1);
    if (p1 == std::string::npos || p2 == std::string::npos)
        throw Falha{"Manifesto inválido."};
    const std::string nome = valor.substr(0, p1);
    const std::string dados = lerEntrada(z, nome);
    if (std::to_string(dados.size()) != valor.substr(p1 + 1, p2 - p1 - 1) || sha256(dados) != valor.substr(p2 + 1))
        throw Falha{"O conteúdo de " + nome + " não confere com o manifesto."};
}

void verificar(const char *a1, const char *a2)
{
    const std::string midia = texto(a1, "1");
    const std::string chave = texto(a2, "2");
    int codigo = 0;
    zip_t *z = zip_open(midia.c_str(), ZIP_RDONLY, &codigo);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, codigo);
        throw Falha{"Não foi possível abrir o arquivo de transmissão " + midia + ": " + erroZip(&e)};
    }
    try {
        const std::string m = lerEntrada(z, Manifesto);
        const std::string marca = "hmac-sha256=";
        const size_t p = m.rfind("\r\n" + marca);
        if (m.rfind(std::string("formato=") + Formato + "\r\n", 0) != 0 || p == std::string::npos)
            throw Falha{"Manifesto inválido."};
        const std::string cabeca = m.substr(0, p + 2);
        std::string selo = m.substr(p + 2 + marca.size());
        if (selo.size() < 2 || selo.compare(selo.size() - 2, 2, "\r\n") != 0)
            throw Falha{"Manifesto inválido."};
        selo.resize(selo.size() - 2);
        unsigned char esperado[crypto_auth_hmacsha256_BYTES];
        unsigned char lido[crypto_auth_hmacsha256_BYTES];
        size_t n = 0;
        if (sodium_hex2bin(lido, sizeof lido, selo.data(), selo.size(), nullptr, &n, nullptr) != 0 || n != sizeof lido)
            throw Falha{"Manifesto inválido."};
        hmac(esperado, chave, cabeca);
        if (sodium_memcmp(esperado, lido, sizeof lido) != 0)
            throw Falha{"O selo do arquivo de transmissão não confere com a chave."};
        int entradas = 0;
        std::istringstream linhas(cabeca);
        for (std::string l; std::getline(linhas, l);) {
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            for (const char *campo : {"declaracao=", "comprovante="}) {
                if (l.rfind(campo, 0) == 0) {
                    conferirEntrada(z, l.substr(std::strlen(campo)));
                    ++entradas;
                }
            }
        }
        if (entradas != 2)
            throw Falha{"Manifesto inválido."};
    } catch (...) {
        zip_discard(z);
        throw;
    }
    zip_discard(z);
}

} // namespace

KEMST_MIDIA_API GerarMidiaQxdEx(const char *arquivoTexto, const char *arquivoMidia, const char *arquivoComprovante,
                                const char *cliente, const char *sistema, const char *descricao, const char *acesso,
                                const char *layout, const char *versaoMaior, const char *versaoMenor,
                                const char *versaoRelease, const char *uf, const char *periodo, const char *chave,
                                char *erro)
{
    try {
        if (sodium_init() < 0)
            throw Falha{"Não foi possível iniciar a biblioteca de criptografia."};
        gerar(arquivoTexto, arquivoMidia, arquivoComprovante, cliente, sistema, descricao, acesso, layout, versaoMaior,
              versaoMenor, versaoRelease, uf, periodo, chave);
        escreverErro(erro, "");
        return 0;
    } catch (const Falha &f) {
        escreverErro(erro, f.texto);
    } catch (const std::exception &e) {
        escreverErro(erro, std::string("Erro inesperado: ") + e.what());
    } catch (...) {
        escreverErro(erro, "Erro inesperado.");
    }
    return 1;
}

KEMST_MIDIA_API VerificarMidiaQxd(const char *arquivoMidia, const char *chave, char *erro)
{
    try {
        if (sodium_init() < 0)
            throw Falha{"Não foi possível iniciar a biblioteca de criptografia."};
        verificar(arquivoMidia, chave);
        escreverErro(erro, "");
        return 0;
    } catch (const Falha &f) {
        escreverErro(erro, f.texto);
    } catch (const std::exception &e) {
        escreverErro(erro, std::string("Erro inesperado: ") + e.what());
    } catch (...) {
        escreverErro(erro, "Erro inesperado.");
    }
    return 1;
}
