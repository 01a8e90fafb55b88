/*
 * Installs one handler per browser profile for the image scheme and answers each request from the
 * current ImageSession. A request goes to the session's thread; its answer is copied and posted
 * back to the handler's thread, where the job is replied to from an in-memory buffer. m_generation
 * ties each answer to the session in place when its request began, so answers that come after
 * setSession changed the session are failed rather than served.
 */
#include "image_scheme.h"

#include <QBuffer>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

#include "image_session.h"

namespace tarvex::ui {

ImageSchemeHandler* ImageSchemeHandler::forProfile(QWebEngineProfile* profile) {
    const QByteArray scheme(reportimages::kImageScheme);
    // An existing handler for the scheme is reused, so repeated calls install only one; a new
    // handler is owned by the profile.
    if (auto* installed = qobject_cast<ImageSchemeHandler*>(
            const_cast<QWebEngineUrlSchemeHandler*>(profile->urlSchemeHandler(scheme)))) {
        return installed;
    }
    auto* handler = new ImageSchemeHandler(profile);
    profile->installUrlSchemeHandler(scheme, handler);
    return handler;
}

ImageSchemeHandler::~ImageSchemeHandler() {
    m_session.reset();  // its thread ends before the handler its answers go to
}

void ImageSchemeHandler::setSession(std::shared_ptr<ImageSession> session) {
    if (session == m_session) {
        return;
    }
    // Bumping the generation marks every request still in flight as belonging to the previous
    // session.
    ++m_generation;
    m_session = std::move(session);
}

void ImageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (!m_session) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // QPointer becomes null if the engine deletes the job before the answer arrives.
    const QPointer<QWebEngineUrlRequestJob> waiting(job);
    const quint64 generation = m_generation;
    m_session->request(
        job->requestUrl().toString().toStdString(),
        [this, waiting, generation](const ImageSession::Picture& picture) {
            // Copied on the session thread, as picture is a reference that is only valid during
            // this callback.
            QByteArray bytes(picture.bytes.data(), static_cast<qsizetype>(picture.bytes.size()));
            QByteArray type = QByteArray::fromStdString(picture.mimeType);
            // Answered on the UI thread, where the job lives; a job the engine dropped
            // meanwhile (the page went away) is gone from the pointer.
            QMetaObject::invokeMethod(
                this,
                [this, waiting, generation, bytes = std::move(bytes), type = std::move(type)] {
                    if (waiting.isNull()) {
                        return;
                    }
                    if (generation != m_generation) {
                        waiting->fail(QWebEngineUrlRequestJob::RequestAborted);
                        return;
                    }
                    // The buffer is parented to the job, so it is deleted together with the job.
                    auto* buffer = new QBuffer(waiting.data());
                    buffer->setData(bytes);
                    buffer->open(QIODevice::ReadOnly);
                    waiting->reply(type, buffer);
                },
                Qt::QueuedConnection);
        });
}

}  // namespace tarvex::ui
