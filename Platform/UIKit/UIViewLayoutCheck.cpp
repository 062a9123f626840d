/*
 * Looks over a view tree for text that does not fit, sibling views that partly cover each other,
 * button titles under their own subviews, views painted wholly out of sight, and bare regions that
 * nothing draws. Checker walks the tree depth first, narrowing a clip rectangle in the root's
 * space wherever a view clips to its bounds. For each visible child it works out the drawn area,
 * checks the child's text, and compares the child against the earlier visible siblings it has
 * listed. Every finding is appended to the checker's defects vector, which UIViewFindLayoutDefects
 * moves out. UIViewFindUnpaintedAreas instead renders the tree once and flood-fills the
 * transparent pixels into regions.
 */
#include "Platform/UIKit/UIViewLayoutCheck.h"

#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewRendering.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <utility>

namespace {

// Less than this much covered or missing is rounding, not something seen.
constexpr CGFloat slack = 1;

// Demangles the dynamic type's name. If demangling fails, it falls back to the raw mangled name.
// std::free accepts the null that a failed demangle leaves.
std::string className(const UIView& view)
{
    const char* mangled = typeid(view).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

// Newlines become spaces so that a report stays on one line.
std::string shortText(const std::string& text)
{
    std::string one;
    for (char c : text)
        one += c == '\n' ? ' ' : c;
    // The text is cut at 40 bytes. If byte 40 is a UTF-8 continuation byte (10xxxxxx), the cut
    // steps back to that character's lead byte, so the whole character is dropped rather than
    // split.
    if (one.size() > 40) {
        size_t cut = 40;
        while (cut > 0 && (static_cast<unsigned char>(one[cut]) & 0xC0) == 0x80)
            --cut;
        one = one.substr(0, cut) + "...";
    }
    return one;
}

// The class name, followed by the quoted short text of a label, or the current title of a button,
// when that text is not empty.
std::string nameOf(const UIView& view)
{
    std::string name = className(view);
    if (auto label = dynamic_cast<const UILabel*>(&view); label && !label->text().empty())
        name += " \"" + shortText(label->text()) + "\"";
    else if (auto button = dynamic_cast<const UIButton*>(&view); button && !button->currentTitle().empty())
        name += " \"" + shortText(button->currentTitle()) + "\"";
    return name;
}

// Looks only at the view's own hidden flag and alpha; ancestors are not consulted. The callers
// stop descending at unseen views, which covers the ancestors.
bool seen(const UIView& view) { return !view.isHidden() && view.alpha() > 0.01; }

std::string sizeText(CGFloat width, CGFloat height)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f x %.1f", double(width), double(height));
    return text;
}

// Where the view itself puts something on screen (apart from its subviews),
// in its own space: the whole bounds for a background or a picture, only the
// text for a label without a background, only the picture and the title for
// a button without a background.
CGRect ownDrawing(const UIView& view)
{
    // A nearly opaque background or any layer contents claims the whole bounds, before any check
    // of the view's class.
    CGRect b = view.bounds();
    if (auto color = view.backgroundColor(); color && color->components().alpha > 0.01)
        return b;
    if (view.layer()->contents())
        return b;
    if (auto label = dynamic_cast<const UILabel*>(&view)) {
        if (label->text().empty())
            return CGRectNull;
        CGRect r = label->textRectForBoundsLimitedToNumberOfLines(b, label->numberOfLines());
        // A single-line label is as wide as its text, but no wider than the text rect. A label
        // allowed several lines keeps the rect's full width.
        CGFloat width = std::min(r.size.width, sizeWithFont(label->text(), label->fontForDrawing()).width);
        if (label->numberOfLines() != 1)
            width = r.size.width;
        // Places the narrower width according to the alignment. For example, a rect at x 0 that is
        // 100 wide, holding text 60 wide and centred, gives x = 0 + (100 - 60) / 2 = 20.
        CGFloat x = label->textAlignment() == UITextAlignmentCenter ? r.origin.x + (r.size.width - width) / 2
            : label->textAlignment() == UITextAlignmentRight        ? CGRectGetMaxX(r) - width
                                                                    : r.origin.x;
        return CGRectMake(x, r.origin.y, width, r.size.height);
    }
    if (auto button = dynamic_cast<const UIButton*>(&view)) {
        if (button->currentBackgroundImage())
            return b;
        CGRect content = button->contentRectForBounds(b);
        // Starts as CGRectNull so that CGRectUnion yields the image rect or the title rect alone.
        // A button with neither returns null.
        CGRect drawn = CGRectNull;
        if (button->currentImage())
            drawn = button->imageRectForContentRect(content);
        if (!button->currentTitle().empty())
            drawn = CGRectUnion(drawn, button->titleRectForContentRect(content));
        return drawn;
    }
    // Any other view counts only if it draws its own content.
    return view.drawsContent() ? b : CGRectNull;
}

class Checker {
public:
    explicit Checker(const UIView& root)
        : m_root(root)
    {
    }

    // Children are visited in subview order. `shown` lists the earlier visible siblings with their
    // clipped areas, so each pair is checked once, with the earlier view as the one below. The
    // recursion receives the parent's clip; the child's own clipping is applied on entry.
    void walk(const UIView& view, CGRect clip)
    {
        if (view.clipsToBounds())
            clip = CGRectIntersection(clip, inRoot(view));
        std::vector<std::pair<const UIView*, CGRect>> shown;
        for (const auto& child : view.subviews()) {
            if (!child || !seen(*child))
                continue;
            // A child whose drawn area lies wholly outside the clip is skipped, together with its
            // whole subtree.
            CGRect area = CGRectIntersection(drawnArea(*child), clip);
            if (CGRectIsNull(area) || CGRectIsEmpty(area))
                continue;
            checkText(*child);
            if (auto button = dynamic_cast<const UIButton*>(child.get()))
                checkTitleUncovered(*button, clip);
            for (const auto& [other, otherArea] : shown) {
                checkOverlap(*other, otherArea, *child, area);
                checkHidden(*other, otherArea, *child, clip);
            }
            shown.emplace_back(child.get(), area);
            walk(*child, clip);
        }
    }

    // Filled by report and reportOverlap in walk order.
    std::vector<UIViewLayoutDefect> defects;

private:
    CGRect inRoot(const UIView& view) const { return view.convertRectToView(view.bounds(), &m_root); }

    // Where the view and its seen subviews draw, in the root's space.
    CGRect drawnArea(const UIView& view) const
    {
        CGRect own = ownDrawing(view);
        CGRect area = CGRectIsNull(own) || CGRectIsEmpty(own) ? CGRectNull : view.convertRectToView(own, &m_root);
        for (const auto& child : view.subviews())
            if (child && seen(*child))
                area = CGRectUnion(area, drawnArea(*child));
        if (view.clipsToBounds() && !CGRectIsNull(area))
            area = CGRectIntersection(area, inRoot(view));
        return area;
    }

    void checkText(const UIView& view)
    {
        if (auto label = dynamic_cast<const UILabel*>(&view))
            checkLabel(*label);
        else if (auto button = dynamic_cast<const UIButton*>(&view))
            checkButton(*button);
    }

    // A single-line label compares width only. Any other label wraps to its width and compares
    // heights.
    void checkLabel(const UILabel& label)
    {
        if (label.text().empty())
            return;
        auto font = label.fontForDrawing();
        CGSize room = label.bounds().size;
        if (label.numberOfLines() == 1) {
            CGSize needed = sizeWithFont(label.text(), font);
            if (needed.width > room.width + slack)
                report(label,
                    "needs " + sizeText(needed.width, needed.height) + ", has " + sizeText(room.width, room.height));
            return;
        }
        CGSize needed = sizeWithFontConstrainedToSizeLineBreakMode(
            label.text(), font, CGSizeMake(room.width, 1e7f), UILineBreakModeWordWrap);
        CGFloat allowed = room.height;
        // A line count of 0 means no limit, so the bounds height alone applies. With a line height
        // of 17, 2 lines and bounds 50 high, the allowed height is min(50, 34) = 34, and text
        // needing 51 is reported.
        if (label.numberOfLines() > 0)
            allowed = std::min(allowed, font->lineHeight() * CGFloat(label.numberOfLines()));
        if (needed.height > allowed + slack)
            report(label, "needs " + sizeText(needed.width, needed.height) + ", has " + sizeText(room.width, allowed));
    }

    // Only the title's width is compared, against the rect the button gives its title.
    void checkButton(const UIButton& button)
    {
        std::string title = button.currentTitle();
        if (title.empty())
            return;
        CGRect titleRect = button.titleRectForContentRect(button.contentRectForBounds(button.bounds()));
        CGSize needed = sizeWithFont(title, button.titleLabel()->fontForDrawing());
        if (needed.width > titleRect.size.width + slack)
            report(button,
                "needs " + sizeText(needed.width, needed.height) + ", has "
                    + sizeText(titleRect.size.width, titleRect.size.height));
    }

    // A button draws its title itself, under its subviews: one that paints
    // over the title's text (an icon laid on the button) hides that part of it.
    void checkTitleUncovered(const UIButton& button, CGRect clip)
    {
        if (button.currentTitle().empty())
            return;
        // The title rect is converted to the root's space and clipped, so it can be compared with
        // the drawn areas of the subviews.
        const CGRect text = CGRectIntersection(
            button.convertRectToView(
                button.titleRectForContentRect(button.contentRectForBounds(button.bounds())), &m_root),
            clip);
        if (CGRectIsNull(text) || CGRectIsEmpty(text))
            return;
        for (const auto& child : button.subviews()) {
            if (!child || !seen(*child))
                continue;
            const CGRect common = CGRectIntersection(text, drawnArea(*child));
            // An overlap thinner than one point either way is treated as rounding.
            if (CGRectIsNull(common) || common.size.width < slack || common.size.height < slack)
                continue;
            reportOverlap(button, *child,
                "its title under it, covering " + sizeText(common.size.width, common.size.height) + " at "
                    + sizeText(common.origin.x, common.origin.y));
        }
    }

    // Always records TextDoesNotFit; overlaps go through reportOverlap.
    void report(const UIView& view, std::string detail)
    {
        UIViewLayoutDefect d;
        d.kind = UIViewLayoutDefect::TextDoesNotFit;
        d.where = UIViewPathForReport(view, m_root);
        d.detail = std::move(detail);
        defects.push_back(std::move(d));
    }

    // The inner rect may stick out by up to one point on any side and still count as contained.
    static bool contains(CGRect outer, CGRect inner)
    {
        return inner.origin.x >= outer.origin.x - slack && inner.origin.y >= outer.origin.y - slack
            && CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) + slack
            && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer) + slack;
    }

    void checkOverlap(const UIView& a, CGRect areaA, const UIView& b, CGRect areaB)
    {
        CGRect common = CGRectIntersection(areaA, areaB);
        if (CGRectIsNull(common) || common.size.width < slack || common.size.height < slack)
            return;
        // If one area lies within the other, this is layering rather than a collision. Such pairs
        // are left to checkHidden.
        if (contains(areaA, areaB) || contains(areaB, areaA))
            return;
        reportOverlap(a, b,
            "covering " + sizeText(common.size.width, common.size.height) + " at "
                + sizeText(common.origin.x, common.origin.y));
    }

    // Used for partial overlaps, titles covered by subviews and wholly hidden views alike; all
    // three are recorded as SiblingsOverlap.
    void reportOverlap(const UIView& view, const UIView& other, std::string detail)
    {
        UIViewLayoutDefect d;
        d.kind = UIViewLayoutDefect::SiblingsOverlap;
        d.where = UIViewPathForReport(view, m_root);
        d.other = nameOf(other);
        d.detail = std::move(detail);
        defects.push_back(std::move(d));
    }

    // Whether the view or one of its seen subviews paints a background or a
    // picture over the whole of `area` (in the root's space), near enough
    // opaque that nothing shows through (a dimming veil does not hide).
    bool paintsOver(const UIView& view, CGRect area, CGRect clip, CGFloat opacity = 1) const
    {
        // The opacity is the product of alphas down the chain. At 0.95 and then 0.9 it is 0.855,
        // below 0.9, so neither this view nor any of its subviews counts as hiding.
        opacity *= view.alpha();
        if (opacity < 0.9f)
            return false;
        if (view.clipsToBounds())
            clip = CGRectIntersection(clip, inRoot(view));
        auto picture = dynamic_cast<const UIImageView*>(&view);
        auto color = view.backgroundColor();
        // The background colour's own alpha is scaled by the accumulated opacity. Layer contents,
        // or an image view holding an image, count without any alpha check of their own.
        const bool paints = (color && color->components().alpha * opacity >= 0.9f) || view.layer()->contents()
            || (picture && picture->image());
        // The painted region is the view's bounds cut by the clip, and it must cover the whole
        // area within the one-point slack.
        if (paints && contains(CGRectIntersection(inRoot(view), clip), area))
            return true;
        for (const auto& child : view.subviews())
            if (child && seen(*child) && paintsOver(*child, area, clip, opacity))
                return true;
        return false;
    }

    // A view laid after a sibling that paints over all of it hides it: the
    // sibling (a caption, a tab bar) is there and cannot be seen at all.
    void checkHidden(const UIView& below, CGRect areaBelow, const UIView& above, CGRect clip)
    {
        // A view with less than a point either way is never reported as hidden.
        if (areaBelow.size.width < slack || areaBelow.size.height < slack || !paintsOver(above, areaBelow, clip))
            return;
        reportOverlap(below, above,
            "hidden wholly, " + sizeText(areaBelow.size.width, areaBelow.size.height) + " at "
                + sizeText(areaBelow.origin.x, areaBelow.origin.y));
    }

    const UIView& m_root;
};

}  // namespace

// Prefixes at most three ancestor class names and stops before the root. A view inside C inside B
// inside A gives "A/B/C/name"; any deeper ancestors are dropped.
std::string UIViewPathForReport(const UIView& view, const UIView& root)
{
    std::string path = nameOf(view);
    auto parent = view.superview();
    for (int up = 0; up < 3 && parent && parent.get() != &root; ++up, parent = parent->superview())
        path = className(*parent) + "/" + path;
    return path;
}

std::vector<UIViewLayoutDefect> UIViewFindLayoutDefects(const UIView& root)
{
    Checker checker(root);
    if (seen(root))
        checker.walk(root, root.convertRectToView(root.bounds(), &root));
    return std::move(checker.defects);
}

std::vector<UIViewLayoutDefect> UIViewFindUnpaintedAreas(UIView& root)
{
    // A region smaller than this both ways is a seam between views, not a
    // strip a person sees as missing.
    constexpr size_t smallest = 4;
    std::vector<UIViewLayoutDefect> found;
    if (!seen(root))
        return found;
    // The root's background is removed for the render so that its own fill does not count as
    // painted, then restored.
    auto background = root.backgroundColor();
    root.setBackgroundColor(nullptr);
    auto picture = UIViewRenderToImage(root);
    root.setBackgroundColor(background);
    if (!picture || !picture->CGImage())
        return found;
    const CGImage& image = *picture->CGImage();
    const size_t width = image.width(), height = image.height();
    // Bare: less than half covered by anything drawn.
    std::vector<char> bare(width * height);
    // One flag per rendered pixel: an alpha under 128 means bare.
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            bare[y * width + x] = image.pixelAt(x, y).alpha < 128;
    std::vector<std::pair<size_t, size_t>> stack;
    // A four-neighbour flood fill with an explicit stack. Each pixel is cleared as it is pushed,
    // so it is taken once, and its region's bounding box grows as pixels are popped.
    for (size_t start = 0; start < bare.size(); ++start) {
        if (!bare[start])
            continue;
        size_t minX = width, minY = height, maxX = 0, maxY = 0;
        bare[start] = 0;
        stack.emplace_back(start % width, start / width);
        while (!stack.empty()) {
            auto [x, y] = stack.back();
            stack.pop_back();
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            auto visit = [&](size_t nx, size_t ny) {
                if (bare[ny * width + nx]) {
                    bare[ny * width + nx] = 0;
                    stack.emplace_back(nx, ny);
                }
            };
            if (x > 0)
                visit(x - 1, y);
            if (x + 1 < width)
                visit(x + 1, y);
            if (y > 0)
                visit(x, y - 1);
            if (y + 1 < height)
                visit(x, y + 1);
        }
        // The bounding box is measured in pixels. A region spanning x 10 to 13 is 4 wide and
        // passes; one spanning 10 to 12 is 3 wide and is skipped.
        const size_t w = maxX - minX + 1, h = maxY - minY + 1;
        if (w < smallest || h < smallest)
            continue;
        UIViewLayoutDefect d;
        d.kind = UIViewLayoutDefect::Unpainted;
        // Every region is named after the root; the detail gives its size and top-left pixel.
        d.where = nameOf(root);
        d.detail = sizeText(CGFloat(w), CGFloat(h)) + " at " + sizeText(CGFloat(minX), CGFloat(minY));
        found.push_back(std::move(d));
    }
    return found;
}

// Any kind other than the two tested falls through to the overlap form.
std::string UIViewLayoutDefectDescription(const UIViewLayoutDefect& defect)
{
    if (defect.kind == UIViewLayoutDefect::TextDoesNotFit)
        return "text does not fit: " + defect.where + " (" + defect.detail + ")";
    if (defect.kind == UIViewLayoutDefect::Unpainted)
        return "unpainted: " + defect.where + " (" + defect.detail + " shows what lies behind it)";
    return "overlap: " + defect.where + " and " + defect.other + " (" + defect.detail + ")";
}
