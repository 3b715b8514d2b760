#pragma once
// GerarMidiaQXD: the media library that turns a declaration text and its receipt into
// the transmission file. Loaded by file name; plain C entry points.
//
// int GerarMidiaQxdEx(15 zero-terminated 8-bit texts) - returns 1 on failure with the
// reason (Windows-1252, at most 254 characters) in the 15th argument, a buffer of 255
// characters; any other value means success. Arguments:
//   1  declaration text path followed by ",txt,1"
//   2  transmission file path (created, replaced when present)
//   3  receipt text path
//   4  "CL_PADRAO"       5  "KEMST03"        6  "KEM-ST v3"
//   7  access text: 10 printable characters
//   8  "01"              9-11  major, minor and release number of the calling program
//   12 favoured state (two letters)         13 period as MMYYYY
//   14 key text: 18 printable characters (never written anywhere)
//   15 error buffer
// File paths are in the platform's file-name encoding; the other texts are Windows-1252.
//
// int VerificarMidiaQxd(path, key, error buffer of 255) - 0 when the file is a
// transmission file whose content matches its manifest and whose manifest was sealed
// with that key; 1 with the reason otherwise.
//
// The transmission file is a zip archive with three entries:
//   <name of the declaration text>  the declaration text, byte for byte
//   compkst.txt                      the receipt text, byte for byte
//   MANIFESTO.TXT                    ASCII lines "name=value", each ended by CR LF:
//       formato=KEMST-QXD 1
//       cliente=<arg 4>   sistema=<arg 5>   descricao=<arg 6>   layout=<arg 8>
//       versao=<arg 9>.<arg 10>.<arg 11>   uf=<arg 12>   periodo=<arg 13>
//       declaracao=<entry name>;<size in bytes>;<SHA-256 of the entry, lower-case hex>
//       comprovante=compkst.txt;<size>;<SHA-256>
//       hmac-sha256=<HMAC-SHA-256, lower-case hex, of every byte of the manifest before
//                   this line, keyed by the bytes of argument 14>
//   The HMAC line is the last line. Lines appear in the order above, one per line.
// Verifying: recompute each entry's size and SHA-256, compare with the manifest, then
// recompute the HMAC of the manifest head with the key and compare in constant time.

#if defined(_WIN32)
#define KEMST_MIDIA_API extern "C" __declspec(dllexport) int __stdcall
#else
#define KEMST_MIDIA_API extern "C" __attribute__((visibility("default"))) int
#endif

KEMST_MIDIA_API GerarMidiaQxdEx(const char *arquivoTexto, const char *arquivoMidia, const char *arquivoComprovante,
                                const char *cliente, const char *sistema, const char *descricao, const char *acesso,
                                const char *layout, const char *versaoMaior, const char *versaoMenor,
                                const char *versaoRelease, const char *uf, const char *periodo, const char *chave,
                                char *erro);

KEMST_MIDIA_API VerificarMidiaQxd(const char *arquivoMidia, const char *chave, char *erro);
