#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The round Spotify mark with its three arcs cut out, drawn by the program itself so that no
// image resource is needed for it; every coordinate is a share of the square's width.
class SpotifyGlyph {
public:
    static void paint(QPainter& painter, const QRectF& box, const QColor& color);
};
