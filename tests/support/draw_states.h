#pragma once
// The ways of drawing a window's scene graph meets for the first time,
// counted rather than timed. Each is a graphics pipeline the renderer
// builds: a material's shader with its blending, colour writes, stencil and
// scissor use, the kind of geometry, the format of the picture drawn into
// and the layout of what the shader reads. On a software OpenGL the first
// draw of each compiles a routine on the render thread while the UI thread
// waits at its next frame, so a way met late is a stall a user sees.
//
// The renderer keeps the pipelines it built in one cache per render context
// (the window's own passes and those of every layer in it share it); it is
// read on the render thread after each frame, where it is changed. What it
// holds is named by value (the shader's class and code, the state, the
// formats), so a cache that is emptied and filled again names nothing new.
// Only a scene graph that runs shaders has them: with the software renderer
// nothing is counted (`runsShaders`).
#include <QtQuick/private/qquickwindow_p.h>
#include <QtQuick/private/qsgbatchrenderer_p.h>

#include <QCryptographicHash>
#include <QMutex>
#include <QQuickWindow>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace tovra::test {

class DrawStates {
public:
    explicit DrawStates(QQuickWindow* window) : window_(window)
    {
        connection_ = QObject::connect(
            window, &QQuickWindow::afterRendering, window, [this] { look(); }, Qt::DirectConnection);
        window->update();
    }
    ~DrawStates()
    {
        QObject::disconnect(connection_);
        // A look the render thread is in ends before this goes.
        QMutexLocker lock(&mutex_);
    }
    DrawStates(const DrawStates&) = delete;
    DrawStates& operator=(const DrawStates&) = delete;

    bool runsShaders() const { return window_->rendererInterface()->graphicsApi() != QSGRendererInterface::Software; }

    // From now on, a way not seen before is noted with the step named here
    // (the last one given before the frame that met it).
    void step(const QString& name)
    {
        QMutexLocker lock(&mutex_);
        step_ = name;
        recording_ = true;
    }
    // The ways met since the first step, each as "<step>: <way>".
    QStringList met() const
    {
        QMutexLocker lock(&mutex_);
        return met_;
    }
    // All the ways seen, the first frames' included.
    qsizetype seen() const
    {
        QMutexLocker lock(&mutex_);
        return known_.size();
    }

private:
    using Key = QSGBatchRenderer::GraphicsPipelineStateKey;

    static QString className(const void* object, const std::type_info& type)
    {
        if (!object)
            return QStringLiteral("none");
        int status = 0;
        char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        const QString out = QString::fromLatin1(status == 0 && name ? name : type.name());
        std::free(name);
        return out;
    }
    static QByteArray digest(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(8);
    }
    static QByteArray words(const QVector<quint32>& list)
    {
        return QByteArray(reinterpret_cast<const char*>(list.constData()), list.size() * qsizetype(sizeof(quint32)));
    }
    static QString nameOf(const Key& key)
    {
        QString shader = QStringLiteral("none");
        if (const QSGBatchRenderer::ShaderManagerShader* sms = key.sms) {
            QByteArray code;
            for (const QRhiGraphicsShaderStage& stage : sms->programRhi.shaderStages)
                code += stage.shader().serialized();
            const QSGMaterialShader* program = sms->programRhi.program;
            shader = (program ? className(program, typeid(*program)) : QStringLiteral("none")) + u'#'
                     + QString::fromLatin1(digest(code));
        }
        const QSGBatchRenderer::GraphicsState& s = key.state;
        return QStringLiteral("%1 blend=%2(%3,%4) mask=%5 depth=%6/%7 stencil=%8 scissor=%9 mode=%10 "
                              "cull=%11 samples=%12 target=%13 reads=%14")
            .arg(shader)
            .arg(int(s.blending))
            .arg(int(s.srcColor))
            .arg(int(s.dstColor))
            .arg(int(s.colorWrite))
            .arg(int(s.depthTest))
            .arg(int(s.depthWrite))
            .arg(int(s.stencilTest))
            .arg(int(s.usesScissor))
            .arg(int(s.drawMode))
            .arg(int(s.cullMode))
            .arg(s.sampleCount)
            .arg(QString::fromLatin1(digest(words(key.renderTargetDescription))))
            .arg(QString::fromLatin1(digest(words(key.srbLayoutDescription))));
    }

    // On the render thread, after each frame of the window.
    void look()
    {
        QMutexLocker lock(&mutex_);
        QSGRenderContext* context = QQuickWindowPrivate::get(window_)->context;
        if (!context)
            return;
        QSGBatchRenderer::ShaderManager* manager = nullptr;
        for (QObject* child : context->children())
            if (qstrcmp(child->metaObject()->className(), "QSGBatchRenderer::ShaderManager") == 0)
                manager = static_cast<QSGBatchRenderer::ShaderManager*>(child);
        if (!manager || manager->pipelineCache.size() == cached_)
            return;
        cached_ = manager->pipelineCache.size();
        for (auto it = manager->pipelineCache.cbegin(); it != manager->pipelineCache.cend(); ++it) {
            const QString name = nameOf(it.key());
            if (known_.contains(name))
                continue;
            known_.insert(name);
            if (recording_)
                met_.append(step_ + QStringLiteral(": ") + name);
        }
    }

    QQuickWindow* window_;
    QMetaObject::Connection connection_;
    // Render thread only.
    qsizetype cached_ = -1;
    mutable QMutex mutex_;
    QSet<QString> known_;
    QStringList met_;
    QString step_;
    bool recording_ = false;
};

} // namespace tovra::test
