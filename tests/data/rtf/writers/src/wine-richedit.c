/* Writes sample documents through a RichEdit 2.0 control, the engine behind WordPad, and saves
 * them with EM_STREAMOUT as RTF: old-style (\pn) lists, and text in the double-byte code pages.
 * Built with mingw-w64 and run under Wine by make-samples:  wine-richedit.exe OUT.rtf WHICH */

#include <windows.h>
#include <richedit.h>
#include <stdio.h>
#include <stdlib.h>

/* Fills a RichEdit control that is created without being shown, then streams its content as RTF
   into the file named by the first argument; the second argument picks the list sample or one of
   the code page samples. Text is built front to back: every helper first moves the selection to
   the end, so numbering or a font set there applies to the text added next. The control passes the
   RTF to the callback in pieces. The exit code is 0 for success, 2 for wrong arguments and 1 for
   other failures. */
static DWORD CALLBACK write_out(DWORD_PTR file, LPBYTE bytes, LONG count, LONG *written)
{
    *written = (LONG)fwrite(bytes, 1, (size_t)count, (FILE *)file);
    /* A nonzero return makes the control stop streaming, so a short write ends the output. */
    return *written == count ? 0 : 1;
}

static void add_text(HWND edit, const wchar_t *text)
{
    /* Start and end both -1 put an empty selection at the end of the text, so the replacement
       below inserts instead of overwriting. */
    SendMessageW(edit, EM_SETSEL, -1, -1);
    SendMessageW(edit, EM_REPLACESEL, FALSE, (LPARAM)text);
}

/* The numbering of the paragraphs typed next; kind 0 ends a list. */
static void set_numbering(HWND edit, WORD kind, WORD style, WORD start)
{
    PARAFORMAT2 pf;
    ZeroMemory(&pf, sizeof pf);
    pf.cbSize = sizeof pf;
    /* The control takes over only the fields named in this mask. Naming them all for kind 0 too
       clears the indents when a list ends. */
    pf.dwMask = PFM_NUMBERING | PFM_NUMBERINGSTYLE | PFM_NUMBERINGSTART | PFM_NUMBERINGTAB
              | PFM_OFFSET | PFM_STARTINDENT;
    pf.wNumbering = kind;
    pf.wNumberingStyle = style;
    pf.wNumberingStart = start;
    /* Measures are in twips, 1440 to the inch, so 360 is a quarter inch. */
    pf.wNumberingTab = kind ? 360 : 0;
    pf.dxStartIndent = kind ? 360 : 0;
    pf.dxOffset = kind ? 360 : 0;
    SendMessageW(edit, EM_SETSEL, -1, -1);
    SendMessageW(edit, EM_SETPARAFORMAT, 0, (LPARAM)&pf);
}

static void set_font(HWND edit, const wchar_t *face, BYTE charset)
{
    CHARFORMAT2W cf;
    ZeroMemory(&cf, sizeof cf);
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_FACE | CFM_CHARSET;
    lstrcpyW(cf.szFaceName, face);
    cf.bCharSet = charset;
    SendMessageW(edit, EM_SETSEL, -1, -1);
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}

static void write_lists(HWND edit)
{
    add_text(edit, L"Frutas:\r");
    set_numbering(edit, PFN_BULLET, 0, 0);
    /* A new paragraph inherits the numbering, so each \r starts another item. The last one leaves
       an empty paragraph, which the next call takes out of the list. */
    add_text(edit, L"Manzana\rPera\rUva\r");
    set_numbering(edit, 0, 0, 0);
    add_text(edit, L"Pasos:\r");
    set_numbering(edit, PFN_ARABIC, PFNS_PERIOD, 1);
    add_text(edit, L"Abrir la guía\rBuscar la sustancia\rLeer la descripción\r");
    set_numbering(edit, 0, 0, 0);
    add_text(edit, L"Anexos:\r");
    set_numbering(edit, PFN_LCLETTER, PFNS_PAREN, 1);
    add_text(edit, L"Tablas\rFuentes\r");
    set_numbering(edit, 0, 0, 0);
    add_text(edit, L"Capítulos:\r");
    /* Starts at 4, so the two items are numbered IV and V. */
    set_numbering(edit, PFN_UCROMAN, PFNS_PERIOD, 4);
    add_text(edit, L"Usos\rRiesgos\r");
    set_numbering(edit, 0, 0, 0);
    add_text(edit, L"Fin.");
}

static const struct {
    const char *name;
    const wchar_t *face;
    BYTE charset;
    const wchar_t *text;
} samples[] = {
    {"cp932", L"MS Gothic", SHIFTJIS_CHARSET, L"日本語の表示ソフト。カタカナとひらがな。"},
    {"cp936", L"SimSun", GB2312_CHARSET, L"简体中文：化学物质说明。"},
    {"cp949", L"Gulim", HANGEUL_CHARSET, L"한국어: 화학 물질 설명."},
    {"cp950", L"MingLiU", CHINESEBIG5_CHARSET, L"繁體中文：化學物質說明，許可。"},
};

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: wine-richedit OUT.rtf lists|cp932|cp936|cp949|cp950\n");
        return 2;
    }
    /* Loading the DLL registers the RichEdit20W class; without it the window below could not be
       created. */
    LoadLibraryA("riched20.dll");
    HWND edit = CreateWindowExW(0, L"RichEdit20W", L"", WS_POPUP | ES_MULTILINE,
                                0, 0, 600, 400, NULL, NULL, NULL, NULL);
    if (!edit) {
        fprintf(stderr, "wine-richedit: no RichEdit control\n");
        return 1;
    }
    if (strcmp(argv[2], "lists") == 0) {
        write_lists(edit);
    } else {
        size_t i = 0;
        while (i < sizeof samples / sizeof samples[0] && strcmp(argv[2], samples[i].name) != 0)
            ++i;
        if (i == sizeof samples / sizeof samples[0]) {
            fprintf(stderr, "wine-richedit: unknown sample %s\n", argv[2]);
            return 2;
        }
        /* Typed before the font is set, so this prefix keeps the default font and charset. */
        add_text(edit, L"Texto: ");
        set_font(edit, samples[i].face, samples[i].charset);
        add_text(edit, samples[i].text);
    }
    FILE *file = fopen(argv[1], "wb");
    if (!file) {
        fprintf(stderr, "wine-richedit: cannot write %s\n", argv[1]);
        return 1;
    }
    EDITSTREAM stream = {(DWORD_PTR)file, 0, write_out};
    SendMessageW(edit, EM_STREAMOUT, SF_RTF, (LPARAM)&stream);
    /* Closing flushes the buffered bytes, so a full disk may show only here. */
    return fclose(file) == 0 && stream.dwError == 0 ? 0 : 1;
}
