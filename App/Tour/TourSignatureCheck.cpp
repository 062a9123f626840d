#include "App/Tour/TourSignatureCheck.h"

#include "Classes/Frame/SkinManager.h"
#include "Platform/UIKit/UIImage.h"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// The signature's place on the page is 192 x 132 points; the picture in it
// is scaled to fit, so one side or the other fills it.
bool signatureSized(const PopplerRectangle& area)
{
    const double width = area.x2 - area.x1, height = area.y2 - area.y1;
    const bool fitsWide = std::fabs(width - 192) < 2 && height <= 133;
    const bool fitsHigh = std::fabs(height - 132) < 2 && width <= 193;
    return fitsWide || fitsHigh;
}

// How much of a picture, seen on white, is ink and how much is paper.
struct Shares {
    long ink = 0;
    long paper = 0;
    long pixels = 0;

    // One pixel as it shows on white, from its brightness (0 to 255).
    void add(unsigned brightness)
    {
        ++pixels;
        if (brightness < 96)
            ++ink;
        else if (brightness > 200)
            ++paper;
    }
    double inkShare() const { return pixels ? double(ink) / double(pixels) : 0; }
    double paperShare() const { return pixels ? double(paper) / double(pixels) : 0; }
    // A few strokes darken well over one pixel in a hundred, and leave most of the picture paper.
    bool strokes() const { return inkShare() > 0.01 && paperShare() > 0.5; }
    std::string describe() const
    {
        char text[96];
        std::snprintf(text, sizeof text, "%.1f%% ink, %.1f%% white", inkShare() * 100, paperShare() * 100);
        return text;
    }
};

// The page drawn on white at `scale` pixels a point, as a printer puts it on paper.
cairo_surface_t* renderPage(PopplerPage* page, double scale)
{
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale)));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    poppler_page_render_for_printing(page, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// The shares inside `area` (points) of a page rendered at `scale`; a point
// in from each edge, so the rule the signature stands on is not counted.
Shares sharesIn(cairo_surface_t* surface, const PopplerRectangle& area, double scale)
{
    Shares shares;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data)
        return shares;
    const int x1 = std::max(0, static_cast<int>(std::ceil((area.x1 + 1) * scale)));
    const int x2 = std::min(width, static_cast<int>(std::floor((area.x2 - 1) * scale)));
    const int y1 = std::max(0, static_cast<int>(std::ceil((area.y1 + 1) * scale)));
    const int y2 = std::min(height, static_cast<int>(std::floor((area.y2 - 1) * scale)));
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const auto pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            shares.add((((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3);
        }
    return shares;
}

}  // namespace

bool TourPdfShowsSignature(const Data& pdf, std::string& report)
{
    GError* error = nullptr;
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, &error);
    g_bytes_unref(bytes);
    if (!document) {
        report = std::string("the PDF cannot be read: ") + (error ? error->message : "no reason given");
        if (error)
            g_error_free(error);
        return false;
    }
    constexpr double scale = 2;
    bool found = false;
    bool placed = false;
    Shares best;
    int pageFound = 0;
    const int pages = poppler_document_get_n_pages(document);
    for (int index = 0; index < pages && !found; ++index) {
        PopplerPage* page = poppler_document_get_page(document, index);
        if (!page)
            continue;
        cairo_surface_t* surface = nullptr;
        GList* mapping = poppler_page_get_image_mapping(page);
        for (GList* item = mapping; item && !found; item = item->next) {
            const auto* image = static_cast<PopplerImageMapping*>(item->data);
            if (!signatureSized(image->area))
                continue;
            placed = true;
            if (!surface)
                surface = renderPage(page, scale);
            const Shares shares = sharesIn(surface, image->area, scale);
            if (shares.strokes() || !best.pixels || shares.ink > best.ink)
                best = shares;
            if (shares.strokes()) {
                found = true;
                pageFound = index + 1;
            }
        }
        if (surface)
            cairo_surface_destroy(surface);
        poppler_page_free_image_mapping(mapping);
        g_object_unref(page);
    }
    g_object_unref(document);
    char text[200];
    if (found)
        std::snprintf(
            text, sizeof text, "page %d of %d shows the signature, %s", pageFound, pages, best.describe().c_str());
    else if (placed)
        std::snprintf(
            text, sizeof text, "the signature's picture is not strokes on white: %s", best.describe().c_str());
    else
        std::snprintf(text, sizeof text, "none of its %d pages has a picture of the signature's size", pages);
    report = text;
    return found;
}

bool TourStoredSignatureShowsStrokes(const std::optional<std::string>& signature, std::string& report)
{
    if (!signature || signature->empty()) {
        report = "it holds none";
        return false;
    }
    auto image = SkinManager::string2Image(signature);
    auto pixels = image ? image->CGImage() : nullptr;
    if (!pixels) {
        report = "its text is not a picture";
        return false;
    }
    Shares shares;
    for (size_t y = 0; y < pixels->height(); ++y)
        for (size_t x = 0; x < pixels->width(); ++x) {
            const CGPixel p = pixels->pixelAt(x, y);
            // Laid on white, as the document shows it.
            const unsigned colour = (unsigned(p.red) + p.green + p.blue) / 3;
            shares.add((colour * p.alpha + 255u * (255u - p.alpha)) / 255);
        }
    char text[200];
    std::snprintf(
        text, sizeof text, "a %zu x %zu picture, %s", pixels->width(), pixels->height(), shares.describe().c_str());
    report = text;
    return shares.strokes();
}
