// kvistrel-icons: renders the program's icon file into the PNG sizes of the desktop's icon
// theme (OUTDIR/NxN/apps/NAME.png). Run at build time, so the theme icons always follow the icon.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QList>

#include <cstdio>

namespace {

// The frame that loses the least when scaled to the size: the smallest one at least as large,
// else the largest there is.
QImage BestFrame(const QList<QImage>& frames, int size) {
    QImage best;
    for (const QImage& f : frames) {
        const int side = qMax(f.width(), f.height());
        const int bestSide = best.isNull() ? 0 : qMax(best.width(), best.height());
        const bool fits = side >= size;
        const bool bestFits = bestSide >= size;
        if (best.isNull() || (fits && (!bestFits || side < bestSide)) ||
            (!fits && !bestFits && side > bestSide))
            best = f;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "Usage: kvistrel-icons ICON OUTDIR NAME SIZE...\n");
        return 2;
    }
    QImageReader reader(args.at(1));
    QList<QImage> frames;
    do {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        frames.append(frame.convertToFormat(QImage::Format_ARGB32));
    } while (reader.jumpToNextImage());
    if (frames.isEmpty()) {
        std::fprintf(stderr, "kvistrel-icons: cannot read %s: %s\n", qPrintable(args.at(1)),
                     qPrintable(reader.errorString()));
        return 1;
    }
    for (qsizetype i = 4; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "kvistrel-icons: bad size %s\n", qPrintable(args.at(i)));
            return 2;
        }
        const QImage scaled =
            BestFrame(frames, size)
                .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, args.at(3));
        if (!QDir().mkpath(dir) || !scaled.save(file, "PNG")) {
            std::fprintf(stderr, "kvistrel-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
