#include "MapScreenArtwork.h"

#include "ArtPainter.h"

using namespace platform;

namespace artwork {

namespace {

    // A drop-shaped marker whose tip is the bottom centre, with a light dot in its head.
    void locationPin(ArtPainter& p, Size s)
    {
        auto& c = p.context();
        double radius = s.width / 2 - 1;
        Point head { s.width / 2, radius + 1 };
        c.setFillColor(Color::fromBytes(214, 48, 49));
        c.fillEllipseInRect({ head.x - radius, head.y - radius, radius * 2, radius * 2 });
        c.beginPath();
        c.moveToPoint({ head.x - radius * 0.8, head.y + radius * 0.55 });
        c.addLineToPoint({ head.x + radius * 0.8, head.y + radius * 0.55 });
        c.addLineToPoint({ s.width / 2, s.height - 1 });
        c.closePath();
        c.fillPath();
        c.setFillColor(Color::whiteColor());
        double dot = radius * 0.45;
        c.fillEllipseInRect({ head.x - dot, head.y - dot, dot * 2, dot * 2 });
    }

} // namespace

void appendMapScreenArtwork(std::vector<ArtworkGenerator::Artwork>& all)
{
    using Format = ArtworkGenerator::Format;
    all.push_back({ "maps-location-pin.png", { 20, 30 }, Format::PNG, locationPin });
}

} // namespace artwork
