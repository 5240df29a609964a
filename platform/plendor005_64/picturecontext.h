#pragma once
// What a page tells the flat drawings over its picture while it paints one: the width of the
// printed picture that the program's settings give, where the legend was last drawn, and,
// while the picture is made for a printed page, that page's width in the printer's pixels,
// the printer's resolution and the width of the picture laid over the page.  The page sets it
// for the length of a paint; drawings read it through current().

#include <QRect>

namespace didodave {

struct PictureContext {
    // The width of a printed picture in the program's settings.
    int printImageWidth = 1650;
    // The legend's box in painter coordinates; empty while the legend is not shown.
    QRect legendBox;
    // The printed page's printable width in printer pixels and the printer's dots per inch;
    // 0 while the picture is not for a printer.
    int printerPageWidth = 0;
    int printerResolution = 0;
    // The width of the picture that is scaled over the printed page's width.
    int pictureWidth = 0;

    bool printing() const { return printerPageWidth > 0 && printerResolution > 0 && pictureWidth > 0; }
    // The reference width printed text is sized for: the page width divided by the whole
    // number ceil(sqrt(resolution / 72)); 0 while not printing.
    double printReferenceWidth() const;
    // Picture pixels per printer pixel (the picture is scaled by the inverse onto the page).
    double pictureScale() const { return printing() ? double(pictureWidth) / printerPageWidth : 1.0; }

    // The context of the paint going on (a default one outside any).
    static const PictureContext& current();

    // Makes a context current until it goes out of scope; scopes nest.
    class Scope {
    public:
        explicit Scope(const PictureContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const PictureContext* previous_;
    };
};

} // namespace didodave
