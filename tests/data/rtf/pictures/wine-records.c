/* Writes wine-records.emf through the GDI of Wine (or Windows): the gradient, region and PolyDraw
   calls whose records the EMF player draws, on an 80 by 40 mm frame of 800 by 400 logical units.
   Then plays the metafile back into a white 302 by 151 pixel bitmap, the frame at 96 dots per inch,
   and writes it as wine-records.bmp, for the player's drawing to be compared with.
   Build: x86_64-w64-mingw32-gcc -O1 wine-records.c -o wine-records.exe -lgdi32 -lmsimg32 -static
   Run:   wine wine-records.exe; convert wine-records.bmp -alpha off wine-records.png */
#include <windows.h>
#include <stdio.h>

enum { WIDTH = 302, HEIGHT = 151 };

static void draw(HDC mf, HDC ref)
{
    SetMapMode(mf, MM_ANISOTROPIC);
    SetWindowExtEx(mf, 800, 400, NULL);
    SetViewportExtEx(mf, GetDeviceCaps(ref, HORZRES) * 8000 / (GetDeviceCaps(ref, HORZSIZE) * 100),
                     GetDeviceCaps(ref, VERTRES) * 4000 / (GetDeviceCaps(ref, VERTSIZE) * 100), NULL);

    /* Gradients: red to blue across, yellow to dark green down, a triangle of red, green and blue. */
    TRIVERTEX v[7] = {
        {20, 20, 0xff00, 0, 0, 0}, {220, 120, 0, 0, 0xff00, 0},
        {20, 140, 0xff00, 0xff00, 0, 0}, {220, 240, 0, 0x8000, 0, 0},
        {40, 380, 0xff00, 0, 0, 0}, {140, 260, 0, 0xff00, 0, 0}, {240, 380, 0, 0, 0xff00, 0},
    };
    GRADIENT_RECT across = {0, 1}, down = {2, 3};
    GRADIENT_TRIANGLE triangle = {4, 5, 6};
    GradientFill(mf, v, 7, &across, 1, GRADIENT_FILL_RECT_H);
    GradientFill(mf, v, 7, &down, 1, GRADIENT_FILL_RECT_V);
    GradientFill(mf, v, 7, &triangle, 1, GRADIENT_FILL_TRIANGLE);

    /* Regions: an L of two rectangles filled orange and framed black; a rectangle painted with the
       selected hatched brush on a light yellow background; a band inverted across the L and the
       empty page. */
    HRGN l = CreateRectRgn(300, 20, 500, 80);
    HRGN foot = CreateRectRgn(300, 80, 360, 200);
    CombineRgn(l, l, foot, RGN_OR);
    FillRgn(mf, l, CreateSolidBrush(RGB(255, 128, 0)));
    FrameRgn(mf, l, CreateSolidBrush(RGB(0, 0, 0)), 6, 4);
    HGDIOBJ old = SelectObject(mf, CreateHatchBrush(HS_CROSS, RGB(0, 0, 160)));
    SetBkColor(mf, RGB(255, 255, 200));
    PaintRgn(mf, CreateRectRgn(540, 20, 760, 120));
    SelectObject(mf, old);
    InvertRgn(mf, CreateRectRgn(280, 150, 520, 180));

    /* PolyDraw in a dark green pen 3 units wide: a triangle closed by its flag, then a curve. */
    SelectObject(mf, CreatePen(PS_SOLID, 3, RGB(0, 100, 0)));
    POINT p[] = {{560, 260}, {740, 260}, {650, 360}, {560, 380}, {600, 300}, {700, 400}, {760, 380}};
    BYTE t[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
    PolyDraw(mf, p, t, 7);
}

int main(void)
{
    RECT frame = {0, 0, 8000, 4000};   /* hundredths of a millimetre */
    HDC ref = GetDC(NULL);
    HDC mf = CreateEnhMetaFileA(ref, "wine-records.emf", &frame, NULL);
    draw(mf, ref);
    HENHMETAFILE emf = CloseEnhMetaFile(mf);

    BITMAPINFO info = {0};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = WIDTH;
    info.bmiHeader.biHeight = -HEIGHT;   /* top row first */
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits;
    HDC dc = CreateCompatibleDC(ref);
    SelectObject(dc, CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0));
    RECT all = {0, 0, WIDTH, HEIGHT};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
    PlayEnhMetaFile(dc, emf, &all);
    GdiFlush();
    DeleteEnhMetaFile(emf);

    BITMAPFILEHEADER file = {0};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + WIDTH * HEIGHT * 4;
    FILE *out = fopen("wine-records.bmp", "wb");
    if (!out)
        return 1;
    fwrite(&file, sizeof file, 1, out);
    fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
    fwrite(bits, 4, WIDTH * HEIGHT, out);
    return fclose(out) != 0;
}
