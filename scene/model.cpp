/*
 * Loads the requested objects from a 3DS file, kept in the order the names are given, and draws
 * them in two passes. Opaque meshes are drawn first and blended ones after.
 */
#include "scene/model.h"

#include <cstdlib>

#include "archive/archive_reader.h"
#include "image/data_archive.h"
#include "scene/render_flags.h"
#include "scene/three_ds_reader.h"

Model::~Model() = default;

void Model::load(const char* fileName, std::initializer_list<const char*> names)
{
    loadFromArchive(kDataArchivePath, fileName, names);
}

void Model::loadFromArchive(const char* archivePath, const char* fileName, std::span<const char* const> names)
{
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // When extraction fails nothing is added, and meshes already loaded stay.
    if (!extractArchiveMember(&bytes, &size, fileName, archivePath, kDataArchivePassword))
        return;
    loadFromMemory(bytes, size, names);
    std::free(bytes); // the meshes hold copies; the file is not needed again
}

void Model::loadFromMemory(const uint8_t* bytes, uint32_t size, std::span<const char* const> names)
{
    ThreeDsReader reader(bytes, size);
    // A name the reader cannot find is skipped without notice.
    for (const char* name : names)
        if (std::unique_ptr<Mesh> mesh = reader.findObject(name))
            meshes.push_back(std::move(mesh));
}

// Returns the first match in load order.
Mesh* Model::find(const char* text) const
{
    for (const std::unique_ptr<Mesh>& mesh : meshes)
        if (mesh->hasName(text))
            return mesh.get();
    return nullptr;
}

void Model::draw()
{
    // A mesh without render flags counts as opaque; its draw does nothing.
    auto blended = [](const Mesh* mesh) {
        const RenderFlags* flags = mesh->renderFlags;
        return flags && (flags->isOn(RenderFlags::Transparent) || flags->isOn(RenderFlags::TransparentAdditive));
    };
    for (const std::unique_ptr<Mesh>& mesh : meshes)
        if (!blended(mesh.get()))
            mesh->draw();
    // Blended meshes come last, since their pass turns the depth mask off.
    for (const std::unique_ptr<Mesh>& mesh : meshes)
        if (blended(mesh.get()))
            mesh->draw();
}
